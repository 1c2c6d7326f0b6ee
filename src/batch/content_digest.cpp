// Eight bytes at a time, two lanes that mix each word differently, so that a change of any byte in
// any place changes both, and the words are read in whatever alignment the bytes have.
#include "batch/content_digest.h"

#include <cstring>

namespace kelbar::batch {
namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ull;

constexpr std::uint64_t rotated(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

// The last steps of a 64-bit mixer: every bit of the sum reaches every bit of the result.
constexpr std::uint64_t finished(std::uint64_t h) {
  h ^= h >> 33;
  h *= prime2;
  h ^= h >> 29;
  h *= prime3;
  h ^= h >> 32;
  return h;
}

}  // namespace

ContentDigest contentDigest(std::span<const std::byte> bytes) {
  std::uint64_t a = prime1, b = prime2;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    a = rotated(a + word * prime2, 31) * prime1;
    b = (b ^ rotated(word, 17)) * prime3 + prime1;
  }
  std::uint64_t tail = 0;
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  tail |= std::uint64_t{bytes.size() - at} << 56;  // so that a tail of zero bytes still counts
  a = rotated(a + tail * prime2, 31) * prime1;
  b = (b ^ rotated(tail, 17)) * prime3 + prime1;
  return {bytes.size(), finished(a ^ bytes.size()), finished(b + bytes.size())};
}

}  // namespace kelbar::batch
