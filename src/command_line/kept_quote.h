// A double quote that an argument kept. No Windows name can hold one; on a Windows command line it
// is always the mark of a backslash that escaped a closing quote: "out\" gives out" and, the
// quote never closed, everything after it on the line. PowerShell writes 'C:\My Out\' so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelbar {

// What to tell the user of the argument (as the program received it): itself, what happened and
// what to write instead, to be shown as names are (shownName); nothing when it holds no quote.
std::optional<std::string> keptQuoteProblem(std::string_view argument);

}  // namespace kelbar
