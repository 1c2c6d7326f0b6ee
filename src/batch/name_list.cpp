// Reading a list of names.
#include "batch/name_list.h"

#include <algorithm>

#include "batch/system_disk.h"

namespace kelbar::batch {
namespace {

std::vector<std::string> listedNames(const std::vector<std::byte>& bytes, bool nulSeparated) {
  std::vector<std::string> names;
  std::string name;
  const char end = nulSeparated ? '\0' : '\n';
  for (const std::byte b : bytes) {
    const char c = static_cast<char>(b);
    if (c != end) {
      name.push_back(c);
      continue;
    }
    if (!nulSeparated && name.ends_with('\r')) name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    name.clear();
  }
  if (!nulSeparated && name.ends_with('\r')) name.pop_back();
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

}  // namespace

NameList readNameList(BatchDisk& disk, const std::string& from, bool nulSeparated) {
  constexpr std::size_t listLimit = std::size_t{1} << 30;
  const FileBytes list = from == "-" ? disk.readStandardInput(listLimit) : disk.readList(from, listLimit);
  if (list.error != 0 || list.tooLarge)
    return {{}, list.tooLarge ? std::string("a list longer than 1 GiB") : systemReason(list.error), 1};
  // No file's name holds a NUL byte: a list that does was ended by NUL bytes (find -print0), and
  // read by lines it would be one name, opened up to its first NUL and named after its last part.
  if (!nulSeparated && std::find(list.bytes.begin(), list.bytes.end(), std::byte{0}) != list.bytes.end())
    return {{}, "a name in the list holds a NUL byte: give -0 for a list ended by NUL bytes", 2};
  return {listedNames(list.bytes, nulSeparated), {}, 0};
}

}  // namespace kelbar::batch
