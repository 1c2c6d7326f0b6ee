// Wildcard matching and expansion.
#include "command_line/wildcards.h"

#include <algorithm>

#include "frame/utf8.h"

namespace kelbar {
namespace {

// Expands a file argument's wildcards by listing its directory and keeping the names that match.
// Pattern and name both become sequences of character values folded by the reader's comparedAs, so
// matching and sorting follow the same letter rule. expandWildcards splits off the directory part,
// lists it, tests each name with matchesPattern and sorts what is left.
struct PatternCharacter {
  char32_t value;
  bool wildcard;
};

// Bytes that are not UTF-8 stay distinct from every character.
char32_t characterValue(const Utf8Character& c, unsigned char byte) {
  // Values from 0x110000 up lie past the last Unicode character, so a stray byte FF becomes
  // 0x1100FF and equals only the same stray byte.
  return c.kind == Utf8Character::whole ? c.value : 0x110000 + byte;
}

std::vector<PatternCharacter> patternCharacters(std::string_view text, const std::vector<bool>& wildcard,
                                                DirectoryReader& reader) {
  std::vector<PatternCharacter> out;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character c = firstUtf8Character(text.substr(i));
    const std::size_t length = c.kind == Utf8Character::whole ? c.length : 1;
    // The flag alone is not enough: on Windows every byte of an argument is flagged, so the
    // character must be * or ? too.
    const bool wild = length == 1 && wildcard[i] && (text[i] == '*' || text[i] == '?');
    out.push_back({wild ? static_cast<char32_t>(text[i]) : reader.comparedAs(characterValue(c, static_cast<unsigned char>(text[i]))), wild});
    i += length;
  }
  return out;
}

// A name's characters as the system compares them: a pattern without wildcards.
std::u32string characters(std::string_view text, DirectoryReader& reader) {
  std::u32string out;
  for (const PatternCharacter& c : patternCharacters(text, std::vector<bool>(text.size(), false), reader))
    out.push_back(c.value);
  return out;
}

// Only the first patternEnd elements count, which lets matchesPattern retry without a final ".*".
bool matches(const std::vector<PatternCharacter>& pattern, std::size_t patternEnd, const std::u32string& name) {
  // The usual walk: on a mismatch, the last * takes one more character.
  std::size_t p = 0, n = 0, starP = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (p < patternEnd && pattern[p].wildcard && pattern[p].value == U'*') {
      starP = p++;
      starN = n;
    } else if (p < patternEnd && ((pattern[p].wildcard && pattern[p].value == U'?') ||
                                  (!pattern[p].wildcard && pattern[p].value == name[n]))) {
      ++p, ++n;
    } else if (starP != std::u32string::npos) {
      // Going back to the latest * is enough, as an earlier one could gain nothing by taking more.
      // With *ab against aab, b fails on the second a, so the * takes the first a and ab matches
      // the rest.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < patternEnd && pattern[p].wildcard && pattern[p].value == U'*') ++p;
  // The name is used up here; a pattern element still left, as in a? against a, means no match.
  return p == patternEnd;
}

}  // namespace

bool FileArgument::hasWildcard(std::string_view separators) const {
  const std::size_t cut = text.find_last_of(separators);
  for (std::size_t i = cut == std::string::npos ? 0 : cut + 1; i < text.size(); ++i)
    if (wildcard[i] && (text[i] == '*' || text[i] == '?')) return true;
  return false;
}

bool matchesPattern(std::string_view pattern, const std::vector<bool>& wildcard, std::string_view name,
                    DirectoryReader& reader) {
  const std::vector<PatternCharacter> p = patternCharacters(pattern, wildcard, reader);
  const std::u32string n = characters(name, reader);
  if (matches(p, p.size(), n)) return true;
  const std::size_t size = p.size();
  // For *.* and README the full match fails for want of a dot; without the last two elements, *
  // matches.
  return size >= 2 && p[size - 1].wildcard && p[size - 1].value == U'*' && !p[size - 2].wildcard &&
         p[size - 2].value == reader.comparedAs(U'.') && matches(p, size - 2, n);
}

std::vector<ListedFile> expandWildcards(const FileArgument& argument, DirectoryReader& reader,
                                         std::string_view separators) {
  const std::size_t cut = argument.text.find_last_of(separators);
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  const std::string directory = argument.text.substr(0, start);
  const std::string_view pattern = std::string_view(argument.text).substr(start);
  // The flags are cut at the same byte as the text, so wildcard must hold one flag per byte of it.
  const std::vector<bool> wildcard(argument.wildcard.begin() + static_cast<std::ptrdiff_t>(start), argument.wildcard.end());
  const std::optional<std::vector<std::string>> names = reader.names(directory);
  // A directory that cannot be listed gives the same empty result as one without matches.
  if (!names) return {};
  std::vector<std::pair<std::u32string, std::string>> found;
  for (const std::string& name : *names)
    if (name != "." && name != ".." && matchesPattern(pattern, wildcard, name, reader))
      found.emplace_back(characters(name, reader), name);
  std::sort(found.begin(), found.end());  // as the system compares them, then byte by byte
  std::vector<ListedFile> matchesFound;
  for (const auto& [key, name] : found) matchesFound.push_back({directory + name, reader.listedPath(directory, name)});
  return matchesFound;
}

}  // namespace kelbar
