// The argument vector on POSIX: the one the system hands to main, as it stands.
#include "frame/arguments.h"

namespace kelbar {

std::vector<std::string> systemArgumentVector(int argc, const char* const* argv) {
  std::vector<std::string> entries;
  for (int i = 0; i < argc; ++i) entries.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return entries;
}

}  // namespace kelbar
