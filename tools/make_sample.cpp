// Writes a synthetic 24-record weather file in layout 1 (each record framed by the 4-byte
// little-endian length 6208): a site header at the start of every record, deterministic
// pseudo-random weather bytes after it. Usage: kelbar-make-sample OUTFILE
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t recordSize = 6200;

void putWord(std::vector<unsigned char>& out, std::size_t word, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[4 * (word - 1) + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelbar-make-sample OUTFILE\n");
    return 2;
  }
  std::uint32_t state = 0x2545F491u;  // xorshift32: the same bytes on every machine
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };

  std::vector<unsigned char> file;
  const unsigned char marker[4] = {0x40, 0x18, 0x00, 0x00};
  for (int r = 1; r <= 24; ++r) {
    std::vector<unsigned char> body(recordSize);
    for (auto& b : body) b = static_cast<unsigned char>(next() >> 24);
    std::memcpy(body.data(), "EUGENE OREGON 1987  ", 20);     // words 1 to 5: the site name
    putWord(body, 6, 1987);                                   // year
    putWord(body, 7, std::bit_cast<std::uint32_t>(44.12f));   // latitude
    putWord(body, 8, std::bit_cast<std::uint32_t>(123.22f));  // longitude
    putWord(body, 9, 8);                                      // time zone
    putWord(body, 10, static_cast<std::uint32_t>(r));         // record number
    putWord(body, 14, 4);                                     // 60-bit, solar data on file
    file.insert(file.end(), marker, marker + 4);
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), marker, marker + 4);
  }

  std::FILE* out = std::fopen(argv[1], "wbx");  // never overwrites an existing file
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
