// Texts of kelbar that the page shows outside a run: the usage message, whose lines name the QEB-2
// builds each layout serves.
#pragma once

#include <string>

namespace kelbar {

// kelbar's usage message as it prints it, each record on a line of its own ending with LF, the
// carriage-control blank at the start of each record left out.
std::string usageText();

}  // namespace kelbar
