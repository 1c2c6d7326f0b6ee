// Windows: a named pipe lives under \\.\pipe\ and opening it never waits for a writer.
#include "identify/named_pipe.h"

namespace kelbar {

NamedPipeOpening openNamedPipe(const std::string&) { return {}; }

}  // namespace kelbar
