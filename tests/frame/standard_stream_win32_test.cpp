// Which path a standard handle's writes take, with a fake system (no real console is needed), and
// the real system's answer for a file, a pipe and the null device.
#include "frame/standard_stream_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

namespace kelbar {
namespace {

// Checks how a standard handle is sorted into console or plain bytes, and what StreamWriter then
// does with text. A console gets UTF-16, with characters split between writes put together again;
// other handles get the bytes unchanged. Most tests put FakeStreams in place of the system, which
// answers by handle and records each write, so they need no console. The last test uses the real
// system on a file, a pipe and the null device.
TEST(StreamPath, OnlyACharacterDeviceWithAConsoleModeIsAConsole) {
  struct Row {
    DWORD type;
    bool mode;
    StreamPath path;
  };
  const Row rows[] = {
      {FILE_TYPE_CHAR, true, StreamPath::console},
      {FILE_TYPE_CHAR, false, StreamPath::bytes},  // NUL, a serial port
      {FILE_TYPE_DISK, false, StreamPath::bytes},
      {FILE_TYPE_PIPE, false, StreamPath::bytes},
      {FILE_TYPE_DISK, true, StreamPath::bytes},
      {FILE_TYPE_UNKNOWN, false, StreamPath::bytes},
  };
  for (const Row& row : rows) EXPECT_EQ(streamPathFor(row.type, row.mode), row.path) << row.type << " " << row.mode;
}

class FakeStreams final : public StreamSystem {
 public:
  std::map<HANDLE, DWORD> types;
  std::map<HANDLE, bool> consoles;
  std::vector<std::u16string> consoleWrites;
  std::vector<std::string> fileWrites;
  DWORD consoleLimit = 0xFFFFFFFF;  // characters a console write takes at most

  // at() throws for a handle that was not set up, so a stray query fails the test instead of
  // getting a default answer.
  DWORD fileType(HANDLE h) override { return types.at(h); }
  bool hasConsoleMode(HANDLE h) override { return consoles.at(h); }
  // Reports success even when it takes only part of the text, so the writer has to go by the
  // written count.
  BOOL writeConsole(HANDLE, const wchar_t* text, DWORD length, DWORD* written) override {
    *written = length < consoleLimit ? length : consoleLimit;
    // Only the part taken is recorded, so the pieces joined together are what a console would
    // show. wchar_t has 16 bits on Windows, which lets the text be kept as char16_t and compared
    // with u"" literals.
    consoleWrites.emplace_back(reinterpret_cast<const char16_t*>(text), *written);
    return TRUE;
  }
  BOOL writeFile(HANDLE, const void* bytes, DWORD size, DWORD* written) override {
    fileWrites.emplace_back(static_cast<const char*>(bytes), size);
    *written = size;
    return TRUE;
  }
};

// Made-up values that serve only as map keys; no system call sees them.
const HANDLE consoleHandle = reinterpret_cast<HANDLE>(0x10);
const HANDLE fileHandle = reinterpret_cast<HANDLE>(0x20);
const HANDLE pipeHandle = reinterpret_cast<HANDLE>(0x30);
const HANDLE nulHandle = reinterpret_cast<HANDLE>(0x40);

FakeStreams fakeSystem() {
  FakeStreams fake;
  fake.types = {{consoleHandle, FILE_TYPE_CHAR}, {fileHandle, FILE_TYPE_DISK}, {pipeHandle, FILE_TYPE_PIPE},
                {nulHandle, FILE_TYPE_CHAR}};
  // The null device has the same type as the console and differs only in having no console mode.
  fake.consoles = {{consoleHandle, true}, {fileHandle, false}, {pipeHandle, false}, {nulHandle, false}};
  return fake;
}

// The report of a name in three scripts, in two writes that split a character.
const std::string first = "run-time error F6416: OPEN(Z\xC3", second = "\xBC" "rich \xE6\x9D\xB1\xE4\xBA\xAC)\r\n";

TEST(StreamWriter, AConsoleGetsUtf16TextWithSplitCharactersJoined) {
  FakeStreams fake = fakeSystem();
  StreamWriter writer(fake, consoleHandle);
  DWORD written = 0;
  EXPECT_EQ(writer.write(first, written), 0u);
  // The count is in bytes of the input and includes the held-back 0xC3, though the console has not
  // seen it yet. A shorter count would make a caller send that byte again.
  EXPECT_EQ(written, first.size());
  EXPECT_EQ(writer.write(second, written), 0u);
  EXPECT_EQ(written, second.size());
  EXPECT_EQ(writer.path(), StreamPath::console);
  EXPECT_EQ(fake.consoleWrites, (std::vector<std::u16string>{u"run-time error F6416: OPEN(Z", u"\u00FCrich \u6771\u4EAC)\r\n"}));
  EXPECT_TRUE(fake.fileWrites.empty());
  // A console that takes fewer characters than asked gets the rest in further writes.
  fake.consoleWrites.clear();
  // 28 characters at 3 a time make nine full writes and one of a single character, hence the ten
  // expected below.
  fake.consoleLimit = 3;
  EXPECT_EQ(writer.write("Stop - Program terminated.\r\n", written), 0u);
  EXPECT_EQ(written, 28u);
  std::u16string all;
  for (const auto& piece : fake.consoleWrites) all += piece;
  EXPECT_EQ(all, u"Stop - Program terminated.\r\n");
  EXPECT_EQ(fake.consoleWrites.size(), 10u);
}

TEST(StreamWriter, AFileAPipeAndTheNullDeviceGetTheBytesAsTheyStand) {
  for (const HANDLE handle : {fileHandle, pipeHandle, nulHandle}) {
    FakeStreams fake = fakeSystem();
    StreamWriter writer(fake, handle);
    DWORD written = 0;
    EXPECT_EQ(writer.write(first, written), 0u);
    EXPECT_EQ(written, first.size());
    EXPECT_EQ(writer.write(second, written), 0u);
    EXPECT_EQ(writer.path(), StreamPath::bytes);
    // Two writes stay two writes, and the character split between them is not joined.
    EXPECT_EQ(fake.fileWrites, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(fake.consoleWrites.empty());
  }
}

// The real calls on handles that are not consoles (a test run has none to give).
TEST(StreamWriter, RealFilesPipesAndNulAreNoConsoles) {
  // The process id keeps test runs going on at the same time from using one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kelbar-stream-" + std::to_string(GetCurrentProcessId()));
  // The system deletes the file when its last handle closes, so the closing loop at the end also
  // removes it.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  for (const HANDLE handle : {file, writeEnd, nul}) {
    StreamWriter writer(realStreamSystem(), handle);
    EXPECT_EQ(writer.path(), StreamPath::bytes);
    DWORD written = 0;
    EXPECT_EQ(writer.write(first, written), 0u);
    EXPECT_EQ(written, first.size());
  }
  char back[64] = {};
  DWORD n = 0;
  // Read only after the loop has written to the pipe; with the write end still open, reading an
  // empty pipe would block.
  ASSERT_TRUE(ReadFile(readEnd, back, sizeof back, &n, nullptr));
  EXPECT_EQ(std::string(back, n), first);
  for (const HANDLE handle : {file, readEnd, writeEnd, nul}) CloseHandle(handle);
}

}  // namespace
}  // namespace kelbar
