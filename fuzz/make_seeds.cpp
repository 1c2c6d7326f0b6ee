// Writes seed corpora for the fuzz targets: weather files in every layout, whole and cut short,
// for every pair of declared layouts. Usage: kelbar-fuzz-seeds CONVERSION_DIR UNFORMATTED_DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The braces build the string from four chars, so zero bytes count too: 6208 (0x1840) gives 40 18
// 00 00.
std::string littleEndian(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Each block carries its length byte on both sides, and 0x81 marks a full block with more to
// follow. The test is > 128, so exactly 128 bytes stay in one closing block marked 0x80, and an
// empty body gives two zero bytes. A body of 300 becomes blocks of 128, 128 and 44.
std::string unformattedRecord(const std::string& body) {
  std::string out;
  std::size_t at = 0;
  for (; body.size() - at > 128; at += 128) out += '\x81' + body.substr(at, 128) + '\x81';
  const char last = static_cast<char>(body.size() - at);
  return out + last + body.substr(at) + last;
}

std::string weatherFile(int layout, int records) {
  std::string file = layout == 3 ? "\x4B" : layout == 4 ? "\xFD" : "";
  // Set once per file, so the bytes run on from record to record and differ, yet each run writes
  // the same seeds.
  std::uint32_t state = 12345;
  for (int r = 0; r < records; ++r) {
    std::string body(6200, '\0');
    for (char& c : body) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    body.replace(0, 20, "FUZZ SEED SITE      ");
    // Layout 1's length counts its own two markers, 6200 + 8; layout 2's counts the body alone.
    if (layout == 1) file += littleEndian(6208) + body + littleEndian(6208);
    if (layout == 2) file += littleEndian(6200) + body + littleEndian(6200);
    if (layout == 3) file += unformattedRecord(body);
    if (layout == 4) file += "\xE1\x60" + body + "\x60\xE9";
  }
  if (layout == 3) file += '\x82';
  return file;
}

bool write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush counts as failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelbar-fuzz-seeds CONVERSION_DIR UNFORMATTED_DIR\n");
    return 2;
  }
  const std::string conversion = argv[1], unformatted = argv[2];
  bool ok = true;
  for (int from = 1; from <= 4; ++from) {
    const std::string whole = weatherFile(from, 24), two = weatherFile(from, 2);
    for (int to = 1; to <= 4; ++to) {
      // Packed as fuzz_conversion unpacks it: from 3 to 2 gives 2 | 1 << 2 = 6.
      const char selector = static_cast<char>((from - 1) | (to - 1) << 2);
      const std::string name = conversion + "/" + std::to_string(from) + "to" + std::to_string(to);
      ok &= write(name + "-whole", selector + whole);
      ok &= write(name + "-two", selector + two);
      // 7000 bytes end inside the second record in every layout.
      ok &= write(name + "-cut", selector + two.substr(0, 7000));
    }
  }
  // Unformatted: two item-size bytes, then a file of a few short records.
  const std::string records = "\x4B" + unformattedRecord(std::string(300, 'a')) + unformattedRecord("") +
                              unformattedRecord(std::string(128, 'b')) + "\x82";
  // Items of 8 * 32 = 256 and 16 bytes, which fit in the first record's 300.
  ok &= write(unformatted + "/records", std::string("\x08\x10", 2) + records);
  ok &= write(unformatted + "/weather", std::string("\xC1\x38", 2) + weatherFile(3, 1));
  return ok ? 0 : 1;
}
