// Standard stream writers on Windows.
#include "frame/standard_stream_win32.h"

#include "frame/system_win32.h"

namespace kelbar {

// Sends bytes to a standard handle, unchanged through WriteFile or, on a console, as UTF-16
// through WriteConsoleW. writeStandardStream keeps one StreamWriter per stream; the first write
// settles its path through StreamSystem, and later writes reuse that choice and the same
// converter. The assertion backs the casts between char16_t and wchar_t buffers, which need units
// of equal size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

StreamPath streamPathFor(DWORD fileType, bool hasConsoleMode) {
  return fileType == FILE_TYPE_CHAR && hasConsoleMode ? StreamPath::console : StreamPath::bytes;
}

namespace {

class RealStreamSystem final : public StreamSystem {
 public:
  DWORD fileType(HANDLE handle) override { return GetFileType(handle); }
  bool hasConsoleMode(HANDLE handle) override {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
  }
  UINT consoleOutputCodePage() override { return GetConsoleOutputCP(); }
  BOOL writeConsole(HANDLE handle, const wchar_t* text, DWORD length, DWORD* written) override {
    return WriteConsoleW(handle, text, length, written, nullptr);
  }
  BOOL writeFile(HANDLE handle, const void* bytes, DWORD size, DWORD* written) override {
    return WriteFile(handle, bytes, size, written, nullptr);
  }
};

// Bytes in a code page, as UTF-16; U+FFFD for each byte when the system cannot convert them.
std::u16string inCodePage(UINT codePage, std::string_view bytes) {
  const std::optional<std::wstring> text = fromCodePage(codePage, bytes);
  if (!text) return std::u16string(bytes.size(), u'\uFFFD');
  return std::u16string(reinterpret_cast<const char16_t*>(text->data()), text->size());
}

}  // namespace

StreamSystem& realStreamSystem() {
  static RealStreamSystem system;
  return system;
}

StreamPath StreamWriter::path() {
  if (!decided_) {
    path_ = streamPathFor(system_.fileType(handle_), system_.hasConsoleMode(handle_));
    if (path_ == StreamPath::console) {
      // Read once and captured by value: a later change of the console's code page does not reach
      // this converter.
      const UINT codePage = system_.consoleOutputCodePage();
      text_ = Utf16Stream([codePage](std::string_view run) { return inCodePage(codePage, run); });
    }
    decided_ = true;
  }
  return path_;
}

DWORD StreamWriter::write(std::string_view bytes, DWORD& written) {
  written = 0;
  const DWORD size = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
  if (path() == StreamPath::bytes) {
    if (!system_.writeFile(handle_, bytes.data(), size, &written)) return GetLastError();
    return 0;
  }
  const std::u16string text = text_.convert(bytes.substr(0, size));
  const auto* rest = reinterpret_cast<const wchar_t*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    DWORD n = 0;
    DWORD chunk = left > 0x8000 ? 0x8000 : static_cast<DWORD>(left);
    // With 0x8001 units left and a high surrogate at index 0x7FFF, the chunk shrinks to 0x7FFF and
    // the pair opens the next call.
    if (chunk < left && rest[chunk - 1] >= 0xD800 && rest[chunk - 1] <= 0xDBFF) --chunk;  // a pair stays whole
    if (!system_.writeConsole(handle_, rest, chunk, &n)) return GetLastError();
    // Without this return, a call that succeeds but takes nothing would repeat forever.
    if (n == 0) return ERROR_WRITE_FAULT;
    rest += n;
    left -= n;
  }
  // Counts input bytes, not UTF-16 units, and even when the text came out empty because a
  // character is still incomplete; writeWhole would take 0 for a write that stored nothing and
  // stop.
  written = size;
  return 0;
}

DWORD writeStandardStream(int stream, std::string_view bytes, DWORD& written) {
  // One writer per stream for the whole run, so that a character split between writes is joined.
  static StreamWriter output(realStreamSystem(), standardHandle(1));
  static StreamWriter error(realStreamSystem(), standardHandle(2));
  return (stream == 2 ? error : output).write(bytes, written);
}

}  // namespace kelbar
