// Fuzzes the DEFLATE decoder that unpacks the page's archive entries: any bytes, into an output of
// a size the first two bytes choose, end in a status with no byte read or written out of bounds; a
// stream that unpacks does so again into exactly its own size and fails in one byte less; and the
// bytes themselves, written as one stored block, unpack to themselves.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "web/inflate.h"

namespace {

using kelbar::inflate;
using kelbar::InflateStatus;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room = data[0] | (std::size_t{data[1]} << 8);
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  // Exactly as large as asked, so that the sanitizer sees a write one past its end.
  std::vector<std::uint8_t> out(room);
  const auto r = inflate(stream, out);
  check(r.size <= room);
  if (r.status == InflateStatus::done) {
    std::vector<std::uint8_t> exact(r.size);
    const auto again = inflate(stream, exact);
    check(again.status == InflateStatus::done && again.size == r.size);
    check(r.size == 0 || std::memcmp(exact.data(), out.data(), r.size) == 0);
    if (r.size > 0) {
      std::vector<std::uint8_t> less(r.size - 1);
      check(inflate(stream, less).status == InflateStatus::outputTooLong);
    }
  }

  const std::size_t n = std::min<std::size_t>(stream.size(), 0xffff);
  std::vector<std::uint8_t> stored{1, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)};
  stored.insert(stored.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<std::uint8_t> back(n);
  const auto s = inflate(stored, back);
  check(s.status == InflateStatus::done && s.size == n);
  check(n == 0 || std::memcmp(back.data(), stream.data(), n) == 0);
  return 0;
}
