// Writing bytes whole to a descriptor: the one writer loop of the console, the file units and the
// direct reports (stop message, run-time error reports).
#pragma once

#include <cstddef>
#include <string_view>

namespace kelbar {

// written counts the bytes stored; error is the system's error value of the write that failed, or
// 0. Fewer bytes written with error 0 means that a write stored none.
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

// Writes every byte to the descriptor (a standard stream by its platform::standard* number, or a
// file's descriptor). A write that stores only part of the bytes is followed by one for the rest;
// an interrupted write is made again, and a descriptor that would block is waited for. Only a
// failed write, or one that stores nothing, ends it early.
WriteOutcome writeWhole(int fd, const void* bytes, std::size_t size);

// The same, for a standard stream whose outcome changes nothing.
void writeIgnoringResult(int stream, std::string_view bytes);

}  // namespace kelbar
