// A named pipe (FIFO) opened for reading without waiting for a writer: opened the ordinary way, it
// would wait in the open until some process opens it for writing, perhaps forever.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelbar {

struct NamedPipeOpening {
  bool isPipe = false;      // false: not a named pipe, to be opened as any file
  bool isFolder = false;    // a folder, which is not opened at all
  int error = 0;            // the system's error when the pipe could not be opened
  bool writerCame = false;  // a writer has it open, or came within a moment and wrote or left
  int fd = -1;              // with a writer: open for reading, each read waiting for data as usual
  std::vector<std::byte> taken;  // bytes read while looking for the writer, the stream's first
};

// Looks at the path on the system itself; on a system whose named pipes are not files, never a pipe.
// A folder (or a link to one) is said as one, and not opened.
NamedPipeOpening openNamedPipe(const std::string& path);

}  // namespace kelbar
