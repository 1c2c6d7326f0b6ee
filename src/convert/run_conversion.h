// The whole utility: banner, arguments, input check, 24 records copied, summary, completion.
#pragma once

namespace kelbar {

// Ends every run itself: exit status 0 after the completion message, 2 through the stop path,
// 1 after a run-time error report.
[[noreturn]] void runConversion();

}  // namespace kelbar
