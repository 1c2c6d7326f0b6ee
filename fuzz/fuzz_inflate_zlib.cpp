// Fuzzes the page's DEFLATE decoder against zlib's, on the same bytes both ways. As a stream: the
// two agree on whether it unpacks whole, into an output of a size the first two bytes choose, and on
// every byte both wrote. As data: zlib's raw deflate of the bytes, at a level and with a strategy
// the first two bytes choose (fixed codes, Huffman only, runs, or zlib's own choice), unpacks to
// exactly those bytes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "web/inflate.h"

namespace {

using kelbar::inflate;
using kelbar::InflateStatus;

// A failed check says which one before it aborts, so that a crash file's reader knows where to look.
void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// zlib's unpacking of a raw stream into at most `room` bytes: whether it ended with the input's
// last byte, and what it wrote.
struct ZlibInflated {
  bool whole = false;
  bool pastRoom = false;  // it had more to write than room
  std::vector<std::uint8_t> out;
};

ZlibInflated zlibInflate(std::span<const std::uint8_t> in, std::size_t room) {
  z_stream z{};
  check(inflateInit2(&z, -15) == Z_OK, "zlib starts an inflate");
  // One byte more than the room, to see a stream that has more.
  ZlibInflated r;
  r.out.resize(room + 1);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = r.out.data();
  z.avail_out = static_cast<uInt>(r.out.size());
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) {
    const uInt before = z.avail_in + z.avail_out;
    status = inflate(&z, Z_NO_FLUSH);
    if (z.avail_in + z.avail_out == before) break;  // it wants input that is not there
  }
  r.out.resize(r.out.size() - z.avail_out);
  r.pastRoom = r.out.size() > room;
  r.whole = status == Z_STREAM_END && z.avail_in == 0 && !r.pastRoom;
  inflateEnd(&z);
  return r;
}

// zlib's raw deflate of data.
std::vector<std::uint8_t> zlibDeflate(std::span<const std::uint8_t> data, int level, int strategy) {
  z_stream z{};
  check(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) == Z_OK, "zlib starts a deflate");
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  check(deflate(&z, Z_FINISH) == Z_STREAM_END, "zlib deflates into its own bound");
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room = data[0] | (std::size_t{data[1]} << 8);
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);

  std::vector<std::uint8_t> out(room);
  const auto ours = inflate(bytes, out);
  const auto theirs = zlibInflate(bytes, room);
  check((ours.status == InflateStatus::done) == theirs.whole, "both unpack the stream whole, or neither");
  if (theirs.whole) check(ours.size == theirs.out.size(), "a whole stream unpacks to the same size");
  if (theirs.pastRoom) check(ours.status == InflateStatus::outputTooLong, "a stream longer than the room is too long");
  const std::size_t common = std::min(ours.size, theirs.out.size());
  check(common == 0 || std::memcmp(out.data(), theirs.out.data(), common) == 0, "the bytes both wrote are the same");

  static constexpr int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE};
  const auto packed = zlibDeflate(bytes, data[0] % 10, strategies[data[1] % 4]);
  std::vector<std::uint8_t> back(bytes.size());
  const auto unpacked = inflate(packed, back);
  check(unpacked.status == InflateStatus::done && unpacked.size == bytes.size(), "zlib's deflate unpacks whole, to the size of its input");
  check(bytes.empty() || std::memcmp(back.data(), bytes.data(), bytes.size()) == 0, "zlib's deflate unpacks to its input");
  return 0;
}
