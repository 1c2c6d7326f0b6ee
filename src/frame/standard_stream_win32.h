// Writes to a standard handle on Windows. A console is given text: the program's UTF-8 turned into
// UTF-16 for WriteConsoleW, so that a name in any script shows right whatever the console's code
// page. Anything else (a file, a pipe, the null device) is given the bytes as they stand.
#pragma once

#include <string_view>
#include <windows.h>

#include "frame/utf8.h"

namespace kelbar {

enum class StreamPath { console, bytes };

// A console is a character device that has a console mode; the null device and a serial port are
// character devices without one.
StreamPath streamPathFor(DWORD fileType, bool hasConsoleMode);

// The calls a writer makes, faked in tests.
class StreamSystem {
 public:
  virtual ~StreamSystem() = default;
  virtual DWORD fileType(HANDLE handle) = 0;
  virtual bool hasConsoleMode(HANDLE handle) = 0;
  virtual BOOL writeConsole(HANDLE handle, const wchar_t* text, DWORD length, DWORD* written) = 0;
  virtual BOOL writeFile(HANDLE handle, const void* bytes, DWORD size, DWORD* written) = 0;
};

StreamSystem& realStreamSystem();

class StreamWriter {
 public:
  StreamWriter(StreamSystem& system, HANDLE handle) : system_(system), handle_(handle) {}

  // On the bytes path one WriteFile, written the bytes it took. On the console path every whole
  // character is written (the end of a character cut short waits for the next write) and written
  // is all of bytes. Returns 0, or the system's error code.
  DWORD write(std::string_view bytes, DWORD& written);

  StreamPath path();  // asked once, at the first write

 private:
  StreamSystem& system_;
  HANDLE handle_;
  bool decided_ = false;
  StreamPath path_ = StreamPath::bytes;
  Utf16Stream text_;
};

// Through the process's own writer of a platform::standardOutput or standardError stream.
DWORD writeStandardStream(int stream, std::string_view bytes, DWORD& written);

}  // namespace kelbar
