// Wildcards in the file arguments of kelbar-inspect and kelbar-batch, for systems whose shell
// leaves them to programs (Windows): * for any run of characters, ? for exactly one, in the last
// component of a name; the matches are the directory part as given followed by each matching
// name, sorted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbar {

// A file argument, with the bytes that are wildcards: a * or ? outside double quotes.
struct FileArgument {
  std::string text;
  std::vector<bool> wildcard;  // one flag per byte of text
  // Whether the last component (after the last of separators) holds a wildcard: only there are
  // they expanded, so \\?\C:\in.wth is a name.
  bool hasWildcard(std::string_view separators) const;
};

// The names in directories, and how the system compares letters in names.
class DirectoryReader {
 public:
  virtual ~DirectoryReader() = default;
  // The names in the directory ("" is the current one, else it ends with a separator); nothing
  // when it cannot be listed.
  virtual std::optional<std::vector<std::string>> names(const std::string& directory) = 0;
  // The letter a character is compared as (its upper case where the system ignores case).
  virtual char32_t comparedAs(char32_t c) = 0;
  // The path that opens a name listed in directory as the file on disk it is, never as a device
  // the system reserves the name for; by default the directory part followed by the name.
  virtual std::string listedPath(const std::string& directory, const std::string& name) { return directory + name; }
};

// A name a wildcard found: as shown (the directory part as given, then the name as listed) and the
// path it is opened by.
struct ListedFile {
  std::string name;
  std::string path;
  bool operator==(const ListedFile&) const = default;
};

// Whether name matches the pattern (both UTF-8). A pattern that ends in ".*" also matches the
// names it matches without them, so that *.* is every name, as on Windows.
bool matchesPattern(std::string_view pattern, const std::vector<bool>& wildcard, std::string_view name,
                    DirectoryReader& reader);

// The argument's matches, sorted as the system compares names, "." and ".." left out; empty when
// nothing matches. The directory part (up to the last of separators) is taken as it stands.
std::vector<ListedFile> expandWildcards(const FileArgument& argument, DirectoryReader& reader,
                                         std::string_view separators);

// The directories of the system the program runs on, with its rule for letters in names.
DirectoryReader& systemDirectories();

}  // namespace kelbar
