// Names past MAX_PATH are handed to the system as full paths with the long-path prefix.
#include "frame/system_win32.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

// Checks how Windows names get the long-path prefix. withLongPathPrefix rewrites a full path
// according to its kind, while systemPathName first decides whether the name's full path is long
// and otherwise returns the name as it was given.
TEST(LongPaths, PrefixOfEachKindOfFullPath) {
  struct Row {
    std::wstring full, handed;
  };
  const Row rows[] = {
      {L"C:\\Weather\\in.wth", L"\\\\?\\C:\\Weather\\in.wth"},
      {L"\\\\server\\share\\in.wth", L"\\\\?\\UNC\\server\\share\\in.wth"},
      {L"\\\\?\\C:\\in.wth", L"\\\\?\\C:\\in.wth"},
      {L"\\\\?\\UNC\\server\\share\\in.wth", L"\\\\?\\UNC\\server\\share\\in.wth"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
  };
  for (const Row& row : rows) EXPECT_EQ(withLongPathPrefix(row.full), row.handed);
}

TEST(LongPaths, OnlyNamesWhoseFullPathIsLongGetThePrefix) {
  // Short names come back as written, neither made full nor tidied, even with ".." in them.
  for (const wchar_t* name : {L"in.wth", L"sub\\..\\in.wth", L"C:\\Weather\\in.wth", L"NUL", L"\\\\server\\share\\x"})
    EXPECT_EQ(systemPathName(name), name);
  const std::wstring segment(60, L'd');
  std::wstring relative;
  // Five parts of 61 characters and a name of 6 make 311, past MAX_PATH (260) before any directory
  // is added.
  for (int i = 0; i < 5; ++i) relative += segment + L"\\";
  relative += L"in.wth";
  wchar_t current[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(n, 0u);
  std::wstring full(current, n);
  if (!full.ends_with(L'\\')) full += L'\\';
  EXPECT_EQ(systemPathName(relative), L"\\\\?\\" + full + relative);
  EXPECT_EQ(systemPathName(L"C:\\" + relative), L"\\\\?\\C:\\" + relative);
  // Windows takes a prefixed path literally, so "/" and "." must be resolved before the prefix
  // goes on.
  EXPECT_EQ(systemPathName(L"C:/" + segment + L"/./" + relative), L"\\\\?\\C:\\" + segment + L"\\" + relative);
  EXPECT_EQ(systemPathName(L"\\\\server\\share\\" + relative), L"\\\\?\\UNC\\server\\share\\" + relative);
}

}  // namespace
}  // namespace kelbar
