// The argument vector on POSIX: the one the system hands to main, as it stands.
#include "frame/arguments.h"

namespace kelbar {

void loadArgumentVector(int argc, const char* const* argv) { setArgumentVector(argc, argv); }

}  // namespace kelbar
