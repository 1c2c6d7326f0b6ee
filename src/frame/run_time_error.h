// The decision every failing statement meets: hand back an IOSTAT value, or report and end the run.
#pragma once

#include <string>
#include <string_view>

#include "frame/error_condition.h"
#include "frame/statement_context.h"

namespace kelbar {

// The IOSTAT value of a condition: -1 for end of file, the error number otherwise.
int iostatValue(ErrorCondition condition);

// The bytes of a run-time error report, as written to standard error. A reason that is not empty
// takes the place of the condition's message text (a cause that shares its number with others).
std::string formatReport(ErrorCondition condition, const StatementContext& context, std::string_view reason = {});

// With an IOSTAT wanted, returns its value and writes nothing. Otherwise writes the report to
// standard error and ends the run with status 1; while the run is already ending, it returns the
// value after the report instead, and the exit status becomes 1.
int raiseRunTimeError(ErrorCondition condition, const StatementContext& context, std::string_view reason = {});

}  // namespace kelbar
