// A conversion of bytes in memory, on the calling thread: kelbar's run sequence, exactly as the
// program runs it, with its files, its console and its end kept by the caller. Threads may each run
// one at a time, side by side.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/layouts.h"

namespace kelbar {

struct MemoryConversion {
  int status = -1;             // the exit status kelbar would end with
  std::string console;         // its standard output, byte for byte
  std::string report;          // its standard error: a run-time error report, or nothing
  bool outputCreated = false;  // the run got as far as creating its output
  std::vector<std::byte> output;
};

// Runs `kelbar FROM IN.WTH TO OUT.WTH` with the input's bytes as IN.WTH, no other file, and an empty
// standard input. Nothing reaches the process's streams or files.
MemoryConversion convertInMemory(std::vector<std::byte> input, LayoutType from, LayoutType to);

}  // namespace kelbar
