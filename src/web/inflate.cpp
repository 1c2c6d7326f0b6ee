// The DEFLATE decoder: a bit reader over the input, canonical Huffman codes decoded through a
// table of their first ten bits (longer codes walked bit by bit), and LZ77 copies within the output.
#include "web/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelbar {
namespace {

constexpr int maxBits = 15;
constexpr int fastBits = 10;  // most codes of a weather file's blocks are at most this long

// Bits in the order DEFLATE packs them, lowest first. Past the input's end it reads zeros and counts
// them, so that a stream is found to be cut short only when one of those bits was really used.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

  void fill() {
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (at_ < in_.size()) byte = in_[at_++];
      else ++pastEnd_;
      bits_ |= byte << count_;
      count_ += 8;
    }
  }
  std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1)); }
  void drop(int n) {
    bits_ >>= n;
    count_ -= n;
  }
  // n ≤ 32 bits, taken.
  std::uint32_t take(int n) {
    if (count_ < n) fill();
    const std::uint32_t v = peek(n);
    drop(n);
    return v;
  }
  // Some of the zeros read past the end were used.
  bool overrun() const { return pastEnd_ * 8 > static_cast<std::size_t>(count_); }
  void toByte() { drop(count_ % 8); }
  // The whole bytes held in the bit buffer go back to the input, so that a stored block is copied
  // straight from it.
  // After toByte, and only when no zero past the end was used.
  void unread() {
    at_ -= static_cast<std::size_t>(count_ / 8) - pastEnd_;
    pastEnd_ = 0;
    bits_ = 0;
    count_ = 0;
  }
  std::span<const std::uint8_t> rest() const { return in_.subspan(at_); }
  void skip(std::size_t n) { at_ += n; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  std::size_t pastEnd_ = 0;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// A canonical Huffman code: a table of its first fastBits bits (symbol and length, length 0 for a
// longer code), and the counts and sorted symbols that walk a longer one.
struct Code {
  std::array<std::uint16_t, 1u << fastBits> fast{};
  std::array<std::uint16_t, maxBits + 1> count{};
  std::array<std::uint16_t, 288> symbols{};
};

std::uint32_t reversed(std::uint32_t code, int length) {
  std::uint32_t r = 0;
  for (int k = 0; k < length; ++k, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

// Builds the code of these lengths. An over-subscribed set is no code; an incomplete one is taken
// only where zlib takes it (a single code of one bit, or none at all), since a compressor writes no
// other, and the code-length code must be complete.
bool build(Code& code, std::span<const std::uint8_t> lengths, bool mayBeIncomplete) {
  code.count.fill(0);
  for (const std::uint8_t l : lengths) ++code.count[l];
  code.count[0] = 0;
  int left = 1, longest = 0;
  for (int l = 1; l <= maxBits; ++l) {
    left = (left << 1) - code.count[l];
    if (left < 0) return false;
    if (code.count[l]) longest = l;
  }
  if (left > 0 && !(mayBeIncomplete && longest <= 1)) return false;
  std::array<std::uint16_t, maxBits + 2> offset{};
  for (int l = 1; l <= maxBits; ++l) offset[l + 1] = static_cast<std::uint16_t>(offset[l] + code.count[l]);
  std::array<std::uint32_t, maxBits + 1> next{};
  for (int l = 1, c = 0; l <= maxBits; ++l) {
    c = (c + code.count[l - 1]) << 1;
    next[l] = static_cast<std::uint32_t>(c);
  }
  code.fast.fill(0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int l = lengths[s];
    if (!l) continue;
    code.symbols[offset[l]++] = static_cast<std::uint16_t>(s);
    const std::uint32_t c = next[l]++;
    if (l > fastBits) continue;
    for (std::uint32_t i = reversed(c, l); i < code.fast.size(); i += 1u << l)
      code.fast[i] = static_cast<std::uint16_t>((s << 4) | static_cast<unsigned>(l));
  }
  return true;
}

// The next symbol, or -1 when the bits make no code of this set.
int decode(BitReader& in, const Code& code) {
  in.fill();
  const std::uint16_t entry = code.fast[in.peek(fastBits)];
  if (entry & 15) {
    in.drop(entry & 15);
    return entry >> 4;
  }
  const std::uint32_t bits = in.peek(maxBits);
  int first = 0, index = 0, c = 0;
  for (int l = 1; l <= maxBits; ++l) {
    c |= static_cast<int>((bits >> (l - 1)) & 1);
    const int n = code.count[l];
    if (c - n < first) {
      in.drop(l);
      return code.symbols[static_cast<std::size_t>(index + c - first)];
    }
    index += n;
    first = (first + n) << 1;
    c <<= 1;
  }
  return -1;
}

constexpr std::array<std::uint16_t, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                     33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) : in_(in), out_(out) {}

  InflateResult run() {
    for (bool last = false; !last;) {
      last = in_.take(1);
      const std::uint32_t type = in_.take(2);
      const InflateStatus s = type == 0   ? stored()
                              : type == 1 ? fixed()
                              : type == 2 ? dynamic()
                                          : InflateStatus::badBlockType;
      if (in_.overrun()) return {InflateStatus::truncated, at_};
      if (s != InflateStatus::done) return {s, at_};
    }
    in_.toByte();
    in_.unread();
    return {in_.rest().empty() ? InflateStatus::done : InflateStatus::trailingBytes, at_};
  }

 private:
  InflateStatus stored() {
    in_.toByte();
    const std::uint32_t length = in_.take(16), complement = in_.take(16);
    if (in_.overrun()) return InflateStatus::truncated;
    if ((length ^ 0xffffu) != complement) return InflateStatus::badStoredLength;
    in_.unread();
    const auto rest = in_.rest();
    if (length > out_.size() - at_) return InflateStatus::outputTooLong;
    if (rest.size() < length) return InflateStatus::truncated;
    if (length) std::memcpy(out_.data() + at_, rest.data(), length);
    at_ += length;
    in_.skip(length);
    return InflateStatus::done;
  }

  InflateStatus fixed() {
    static const auto codes = [] {
      std::array<std::uint8_t, 288 + 32> lengths{};
      std::fill(lengths.begin(), lengths.begin() + 144, 8);
      std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
      std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
      std::fill(lengths.begin() + 280, lengths.begin() + 288, 8);
      std::fill(lengths.begin() + 288, lengths.end(), 5);
      std::pair<Code, Code> c;
      build(c.first, std::span(lengths).first(288), false);
      build(c.second, std::span(lengths).subspan(288), false);  // distances 30 and 31 are decoded, then refused
      return c;
    }();
    return codes_(codes.first, codes.second);
  }

  InflateStatus dynamic() {
    const std::size_t literals = in_.take(5) + 257, distances = in_.take(5) + 1, lengthCodes = in_.take(4) + 4;
    if (literals > 286 || distances > 30) return InflateStatus::badCodeLengths;
    static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthLengths{};
    for (std::size_t k = 0; k < lengthCodes; ++k) lengthLengths[order[k]] = static_cast<std::uint8_t>(in_.take(3));
    if (in_.overrun()) return InflateStatus::truncated;
    if (!build(lengthCode_, lengthLengths, false)) return InflateStatus::badCodeLengths;
    std::array<std::uint8_t, 286 + 30> lengths{};
    for (std::size_t k = 0; k < literals + distances;) {
      const int s = decode(in_, lengthCode_);
      if (s < 0 || in_.overrun()) return in_.overrun() ? InflateStatus::truncated : InflateStatus::badCodeLengths;
      if (s < 16) {
        lengths[k++] = static_cast<std::uint8_t>(s);
        continue;
      }
      if (s == 16 && k == 0) return InflateStatus::badCodeLengths;  // nothing to repeat
      const std::uint8_t repeated = s == 16 ? lengths[k - 1] : 0;
      const std::size_t times = s == 16 ? 3 + in_.take(2) : s == 17 ? 3 + in_.take(3) : 11 + in_.take(7);
      if (k + times > literals + distances) return InflateStatus::badCodeLengths;
      std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(k), times, repeated);
      k += times;
    }
    if (lengths[256] == 0) return InflateStatus::badCodeLengths;  // no end of block
    if (!build(literalCode_, std::span(lengths).first(literals), true) ||
        !build(distanceCode_, std::span(lengths).subspan(literals, distances), true))
      return InflateStatus::badCodeLengths;
    return codes_(literalCode_, distanceCode_);
  }

  // The symbols of a Huffman block up to its end of block.
  InflateStatus codes_(const Code& literals, const Code& distances) {
    for (;;) {
      const int s = decode(in_, literals);
      if (in_.overrun()) return InflateStatus::truncated;
      if (s < 0) return InflateStatus::badCode;
      if (s < 256) {
        if (at_ == out_.size()) return InflateStatus::outputTooLong;
        out_[at_++] = static_cast<std::uint8_t>(s);
        continue;
      }
      if (s == 256) return InflateStatus::done;
      const auto l = static_cast<std::size_t>(s - 257);
      if (l >= lengthBase.size()) return InflateStatus::badCode;
      const std::size_t length = lengthBase[l] + in_.take(lengthExtra[l]);
      const int d = decode(in_, distances);
      if (d < 0 || d >= 30) return InflateStatus::badCode;
      const std::size_t distance = distanceBase[static_cast<std::size_t>(d)] + in_.take(distanceExtra[static_cast<std::size_t>(d)]);
      if (in_.overrun()) return InflateStatus::truncated;
      if (distance > at_) return InflateStatus::distanceTooFar;
      if (length > out_.size() - at_) return InflateStatus::outputTooLong;
      // Byte by byte: a match may overlap the bytes it is making.
      for (std::size_t k = 0; k < length; ++k, ++at_) out_[at_] = out_[at_ - distance];
    }
  }

  BitReader in_;
  std::span<std::uint8_t> out_;
  std::size_t at_ = 0;
  Code lengthCode_, literalCode_, distanceCode_;
};

}  // namespace

InflateResult inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) { return Inflater(in, out).run(); }

std::string_view inflateStatusName(InflateStatus status) {
  switch (status) {
    case InflateStatus::done: return "done";
    case InflateStatus::truncated: return "truncated";
    case InflateStatus::badBlockType: return "bad block type";
    case InflateStatus::badStoredLength: return "bad stored length";
    case InflateStatus::badCodeLengths: return "bad code lengths";
    case InflateStatus::badCode: return "bad code";
    case InflateStatus::distanceTooFar: return "distance too far";
    case InflateStatus::outputTooLong: return "output too long";
    case InflateStatus::trailingBytes: return "trailing bytes";
  }
  return "unknown";
}

}  // namespace kelbar
