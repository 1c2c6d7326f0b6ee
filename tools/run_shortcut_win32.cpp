// run-shortcut [--start] LINK: prints the target, the arguments and the working folder of a Windows
// shortcut (.lnk), one a line. With --start, then starts the target as the shell does when the
// shortcut is opened: with its arguments, in its working folder; the standard handles are passed on,
// so that a test can type into the program and read what it prints. Exits with its status.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

void printLine(const wchar_t* label, const wchar_t* text) {
  char utf8[4 * MAX_PATH * 4];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("%ls: %s\n", label, n > 0 ? utf8 : "?");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool start = argc == 3 && std::wstring(argv[1]) == L"--start";
  if (argc != 2 && !start) {
    std::fputs("usage: run-shortcut [--start] LINK\n", stderr);
    return 2;
  }
  const wchar_t* linkName = argv[argc - 1];
  if (FAILED(CoInitialize(nullptr))) return 3;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))) ||
      FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
      FAILED(file->Load(linkName, STGM_READ))) {
    std::fputs("run-shortcut: cannot read the shortcut\n", stderr);
    return 3;
  }
  wchar_t target[MAX_PATH * 4] = L"", arguments[MAX_PATH * 4] = L"", folder[MAX_PATH * 4] = L"";
  link->GetPath(target, MAX_PATH * 4, nullptr, 0);
  link->GetArguments(arguments, MAX_PATH * 4);
  link->GetWorkingDirectory(folder, MAX_PATH * 4);
  printLine(L"target", target);
  printLine(L"arguments", arguments);
  printLine(L"folder", folder);
  std::fflush(stdout);
  if (!start) return 0;
  std::wstring commandLine = L"\"" + std::wstring(target) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(target, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder[0] ? folder : nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "run-shortcut: cannot start the target (error %lu)\n", GetLastError());
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
