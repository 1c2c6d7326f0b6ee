// Process start on Windows: the C runtime's streams in binary mode, so that a line end is the LF or
// CR LF the program wrote and nothing else; the console's Ctrl-C and Ctrl-Break caught.
#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "frame/interrupt.h"
#include "frame/process_start.h"

namespace kelbar {

void prepareConversionProcess() {
  // Closed standard handles are never reused by the system for files: nothing to guard.
  installInterruptHandlers();
}

void prepareInspectionProcess() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace kelbar
