// The file kelbar-inspect looks at: a file that can be positioned is read where it is, as often as
// the four layouts need; a stream (a pipe, a terminal) is read once into memory and that copy is
// inspected, so every layout sees the stream from its first byte.
#pragma once

#include <cstddef>
#include <string>

#include "identify/identification.h"
#include "identify/whole_file_limit.h"
#include "units/file_system.h"

namespace kelbar {

struct InspectedFile {
  Identification identification;
  bool streamTooLong = false;  // a stream of more than wholeFileLimit bytes: nothing was judged
  bool pipeWithoutWriter = false;  // a named pipe that no process writes: nothing was read
  bool isFolder = false;           // a folder, not a file: nothing was read
};

// Inspects the file at path, opened read-only through the system; nothing is ever written. A named
// pipe is opened without waiting for a writer (on the system itself, whatever `system` is).
InspectedFile inspectFile(FileSystem& system, const std::string& path);

// Inspects what standard input holds from here on (a pipe, a redirected file), read once into
// memory as a stream is.
InspectedFile inspectStandardInput(FileSystem& system);

}  // namespace kelbar
