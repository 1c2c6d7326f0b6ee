// Wildcard matching and expansion over a table of directories, on every platform.
#include "command_line/wildcards.h"

#include <gtest/gtest.h>

#include <map>

namespace kelbar {
namespace {

// Windows's rule for letters: compared by their upper case (here ASCII and a few others).
class FakeDirectories final : public DirectoryReader {
 public:
  std::map<std::string, std::vector<std::string>> directories;
  std::optional<std::vector<std::string>> names(const std::string& directory) override {
    const auto found = directories.find(directory);
    if (found == directories.end()) return std::nullopt;
    return found->second;
  }
  char32_t comparedAs(char32_t c) override {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c == U'\u00FC') return U'\u00DC';  // ü
    if (c == U'\u03B1') return U'\u0391';  // α
    return c;
  }
  std::string listedPath(const std::string& directory, const std::string& name) override {
    return "file:" + directory + "|" + name;
  }
};

FileArgument unquoted(const std::string& text) { return {text, std::vector<bool>(text.size(), true)}; }

TEST(Wildcards, Matching) {
  FakeDirectories reader;
  struct Row {
    std::string pattern, name;
    bool matches;
  };
  const Row rows[] = {
      {"*.wth", "s1.wth", true},
      {"*.wth", ".wth", true},
      {"*.wth", "s1.wthx", false},
      {"*.wth", "s1.wt", false},
      {"*.WTH", "Eugene 1987.wth", true},  // letter case ignored, as the reader says
      {"s?.wth", "s1.wth", true},
      {"s?.wth", "s.wth", false},
      {"s?.wth", "s12.wth", false},
      {"?", "\xC3\xBC", true},  // ? is one character, not one byte
      {"??", "\xC3\xBC", false},
      {"Z?RICH*", "Z\xC3\xBCrich 1987.wth", true},
      {"\xC3\x9C*", "\xC3\xBC.wth", true},  // Ü and ü
      {"\xCE\xB1*.wth", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.wth", true},
      {"a*b*c", "a_b_b_c", true},
      {"a*b", "a_b_c", false},
      {"*", "anything", true},
      {"**?", "x", true},
      {"*.*", "README", true},  // *.* is every name, with a dot or not
      {"s.*", "s", true},
      {"s.*", "s.wth", true},
      {"s.*", "sx", false},
      {"*.?", "a", false},
      // A * at the end matches the empty rest and any rest, after a ? or a further * too.
      {"s1*", "s1", true},
      {"s1*", "s1.wth", true},
      {"s1.wth*", "s1.wth", true},
      {"s1.wth*", "s1.wthx", true},
      {"s1**", "s1", true},
      {"s1?*", "s1", false},
      {"s1?*", "s1x", true},
      {"*1*", "1", true},
      {"a*b*", "a_b", true},
      {"a*b*", "a_b_c", true},
      {"a*b*", "a_c", false},
      {"s.*", "s.", true},
      {"s*", "xs", false},
  };
  for (const Row& row : rows) {
    const FileArgument p = unquoted(row.pattern);
    EXPECT_EQ(matchesPattern(p.text, p.wildcard, row.name, reader), row.matches) << row.pattern << " " << row.name;
  }
  // A * or ? that stood inside quotes is an ordinary character.
  const std::vector<bool> quotedStar = {true, false, true};
  EXPECT_FALSE(matchesPattern("a*?", quotedStar, "abc", reader));
  EXPECT_TRUE(matchesPattern("a*?", quotedStar, "a*c", reader));
}

TEST(Wildcards, ExpansionKeepsTheDirectoryPartAndSorts) {
  FakeDirectories reader;
  reader.directories = {
      {"", {".", "..", "b.wth", "A.WTH", "c.txt", "a2.wth", "sub"}},
      {"C:\\data\\", {"S2.WTH", "s1.wth", "s10.wth", "notes"}},
      {"C:", {"x.wth"}},
      {"archive/", {"one.wth"}},
      {"north\\", {"S1X", "xs1", "s1.wth", "s1"}},
  };
  struct Row {
    std::string argument;
    std::vector<std::string> matches;
  };
  const Row rows[] = {
      {"*.wth", {"A.WTH", "a2.wth", "b.wth"}},
      {"*", {"A.WTH", "a2.wth", "b.wth", "c.txt", "sub"}},  // never . or ..
      {"C:\\data\\s?.wth", {"C:\\data\\s1.wth", "C:\\data\\S2.WTH"}},
      {"C:\\data\\*", {"C:\\data\\notes", "C:\\data\\s1.wth", "C:\\data\\s10.wth", "C:\\data\\S2.WTH"}},
      {"north\\s1*", {"north\\s1", "north\\s1.wth", "north\\S1X"}},  // the empty rest too
      {"north\\s1.wth*", {"north\\s1.wth"}},
      {"C:*.WTH", {"C:x.wth"}},
      {"archive/*.wth", {"archive/one.wth"}},
      {"*.zip", {}},
      {"nowhere\\*.wth", {}},  // a directory that cannot be listed
      {"d*\\*.wth", {}},       // wildcards in the directory part are not expanded
  };
  for (const Row& row : rows) {
    std::vector<std::string> names;
    for (const ListedFile& file : expandWildcards(unquoted(row.argument), reader, "\\/:")) names.push_back(file.name);
    EXPECT_EQ(names, row.matches) << row.argument;
  }
  // Each match is opened by the path the reader forms from the directory part and the listed name.
  EXPECT_EQ(expandWildcards(unquoted("C:\\data\\s?.wth"), reader, "\\/:"),
            (std::vector<ListedFile>{{"C:\\data\\s1.wth", "file:C:\\data\\|s1.wth"},
                                     {"C:\\data\\S2.WTH", "file:C:\\data\\|S2.WTH"}}));
  // Only a wildcard of the last component makes a pattern.
  for (const auto& [text, pattern] : {std::pair{"*.wth", true}, std::pair{"C:\\d?\\s?.wth", true},
                                      std::pair{"\\\\?\\C:\\in.wth", false}, std::pair{"d*/in.wth", false},
                                      std::pair{"in.wth", false}})
    EXPECT_EQ(unquoted(text).hasWildcard("\\/:"), pattern) << text;
  EXPECT_FALSE((FileArgument{"*.wth", {false, true, true, true, true}}.hasWildcard("\\/:")));
}

}  // namespace
}  // namespace kelbar
