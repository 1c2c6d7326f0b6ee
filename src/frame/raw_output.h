// Direct writes to a standard stream whose outcome changes nothing (stop message, reports).
#pragma once

#include <string_view>

namespace kelbar {

// stream is one of the platform::standard* numbers.
void writeIgnoringResult(int stream, std::string_view bytes);

}  // namespace kelbar
