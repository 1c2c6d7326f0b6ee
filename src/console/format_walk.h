// One formatted WRITE: walks a format over an output list into console records.
#pragma once

#include <span>

#include "console/console_output.h"
#include "console/format_item.h"

namespace kelbar {

// Returns the first failure: a pairing error of item and descriptor, or a failed write.
ErrorCondition walkFormat(ConsoleOutput& console, std::span<const FormatItem> format,
                          std::span<const OutputItem> items);

}  // namespace kelbar
