// kelbar-launch PROGRAM HEX [IDS]: starts PROGRAM (beside this one) with CreateProcessW and exactly
// the command line whose UTF-8 bytes HEX spells, with this process's standard handles, and exits
// with its exit code. The end-to-end suite uses it to give kelbar a real Windows command line, and
// to learn the Windows process ids of a run it holds: with IDS (a Linux path) it writes this
// process's id and the program's, then a line end, into that file once the program has started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
  return text;
}

std::string fromHex(const char* hex) {
  std::string bytes;
  for (; hex[0] != '\0' && hex[1] != '\0'; hex += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 120;
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self, n);
  program = program.substr(0, program.find_last_of(L"\\/") + 1) + wide(argv[1]);
  std::wstring commandLine = wide(fromHex(argv[2]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return 121;
  if (argc == 4) {
    std::FILE* ids = std::fopen(argv[3], "wb");  // Wine opens a Linux path as the file it names
    if (ids == nullptr) return 123;
    std::fprintf(ids, "%lu %lu\n", GetCurrentProcessId(), process.dwProcessId);
    std::fclose(ids);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 122;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
