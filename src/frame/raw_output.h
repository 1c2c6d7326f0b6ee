// Direct writes to a standard stream whose outcome changes nothing (stop message, reports).
#pragma once

#include <string_view>

namespace kelbar {

void writeIgnoringResult(int fd, std::string_view bytes);

}  // namespace kelbar
