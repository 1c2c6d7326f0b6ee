// The DEFLATE decoder on streams written here bit by bit: stored, fixed-Huffman and dynamic blocks,
// each malformed stream a failure of its own kind, a stream cut at every length or with any byte
// changed never read or written out of bounds; and an archive's entry unpacked into kept memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "web/entry_room.h"
#include "web/inflate.h"

namespace kelbar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bits as DEFLATE packs them: fields lowest bit first, Huffman codes highest bit first.
struct BitWriter {
  Bytes bytes;
  int used = 8;
  BitWriter& bits(std::uint32_t value, int n) {
    for (int k = 0; k < n; ++k, value >>= 1) {
      if (used == 8) bytes.push_back(0), used = 0;
      bytes.back() = static_cast<std::uint8_t>(bytes.back() | ((value & 1) << used++));
    }
    return *this;
  }
  BitWriter& code(std::uint32_t code, int n) {
    for (int k = n - 1; k >= 0; --k) bits(code >> k, 1);
    return *this;
  }
  // A symbol of the fixed literal/length code.
  BitWriter& fixed(int s) {
    if (s < 144) return code(0x30 + s, 8);
    if (s < 256) return code(0x190 + s - 144, 9);
    if (s < 280) return code(s - 256, 7);
    return code(0xc0 + s - 280, 8);
  }
  // A stored block: its header, then the rest of this byte skipped, then its length and bytes.
  BitWriter& stored(bool last, std::string_view text) {
    bits(last, 1).bits(0, 2);
    used = 8;
    const auto n = static_cast<std::uint32_t>(text.size());
    bits(n, 16).bits(~n, 16);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  BitWriter& literals(std::string_view text) {
    for (const char c : text) fixed(static_cast<std::uint8_t>(c));
    return *this;
  }
  // A match in a fixed block; lengths and distances from the first few codes only, enough here.
  BitWriter& match(int length, int distance) {
    if (length == 258) fixed(285);
    else if (length <= 10) fixed(254 + length);
    else fixed(265 + (length - 11) / 2).bits(static_cast<std::uint32_t>(length - 11) % 2, 1);  // lengths 11-18
    if (distance <= 4) return code(static_cast<std::uint32_t>(distance - 1), 5);
    return code(4 + static_cast<std::uint32_t>(distance - 5) / 2, 5).bits(static_cast<std::uint32_t>(distance - 5) % 2, 1);  // 5-8
  }
};

BitWriter fixedBlock(bool last) { return std::move(BitWriter{}.bits(last, 1).bits(1, 2)); }

Bytes storedBlock(bool last, std::string_view text) { return BitWriter{}.stored(last, text).bytes; }

Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Inflated {
  InflateStatus status;
  std::string text;
};

Inflated inflated(const Bytes& in, std::size_t room = 4096) {
  std::vector<std::uint8_t> out(room);
  const InflateResult r = inflate(in, out);
  EXPECT_LE(r.size, room);
  return {r.status, std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(r.size, room)))};
}

// What the page tests' zip library writes for dynamicText at its highest level: one dynamic block.
const Bytes dynamicStream{
    0x5d, 0xd3, 0x39, 0x8a, 0xc3, 0x40, 0x14, 0x45, 0xd1, 0xdc, 0xab, 0xf0, 0x12, 0xfa, 0x0f, 0x35, 0xc5, 0xdd, 0x0e, 0x3a, 0xf0,
    0x80, 0x31, 0x78, 0xff, 0x3b, 0xb1, 0xe1, 0xdf, 0x7a, 0x81, 0x22, 0xa1, 0x7a, 0x08, 0xdd, 0x03, 0xd2, 0xf3, 0xf2, 0x7b, 0x7f,
    0xfe, 0x9d, 0x7f, 0xce, 0xaf, 0xcb, 0xf5, 0xf1, 0xbd, 0xbc, 0xff, 0x6f, 0xdf, 0xbb, 0x13, 0xc7, 0x56, 0xc7, 0x31, 0xea, 0xdc,
    0x62, 0x0f, 0x5e, 0xc3, 0xc8, 0x1a, 0xbc, 0xef, 0x21, 0x6a, 0x30, 0xab, 0x21, 0xd6, 0x1e, 0xb2, 0x86, 0x9c, 0x3c, 0xb1, 0xcf,
    0x5b, 0x9d, 0xcf, 0xc6, 0x2b, 0xda, 0x1e, 0x7a, 0x0d, 0xee, 0x3c, 0x30, 0xf7, 0x40, 0x6b, 0x5b, 0x35, 0xa4, 0x1d, 0x6a, 0x57,
    0x67, 0x38, 0xc4, 0x46, 0xf0, 0x8a, 0x71, 0x88, 0x1d, 0xb0, 0x43, 0x6e, 0x62, 0x61, 0xa7, 0xd8, 0xc4, 0x26, 0x6c, 0xa9, 0x69,
    0x9d, 0xa8, 0x4d, 0x6a, 0x5a, 0x0d, 0x75, 0x88, 0x4d, 0x6b, 0x83, 0x9d, 0x62, 0x13, 0xbb, 0x60, 0x4b, 0x4d, 0xab, 0xa3, 0x76,
    0xa9, 0x69, 0xed, 0xa8, 0x43, 0x6c, 0x62, 0x51, 0xa7, 0xd4, 0xc4, 0x26, 0x6a, 0x93, 0x9a, 0xd8, 0x01, 0xdb, 0xc5, 0x26, 0xd6,
    0x60, 0x87, 0xdc, 0xc4, 0x36, 0xdc, 0x29, 0x37, 0xb5, 0x13, 0xb7, 0xc9, 0x4d, 0xad, 0xe3, 0x76, 0xb9, 0xa9, 0xed, 0xb8, 0x43,
    0x70, 0x72, 0x17, 0x70, 0xb9, 0xa9, 0x0d, 0xdc, 0x26, 0x37, 0xb5, 0x03, 0xb8, 0x0b, 0x4e, 0xad, 0x01, 0x4f, 0xc1, 0xa9, 0x4d,
    0xe0, 0x72, 0x13, 0x3b, 0x71, 0x9b, 0xdc, 0xc4, 0x3a, 0x6e, 0x97, 0x9b, 0xd8, 0x86, 0x3b, 0xe5, 0xa6, 0x76, 0xe1, 0x16, 0x7b,
    0xff, 0x61, 0xb0, 0x4d, 0x6c, 0x62, 0x3b, 0xec, 0x90, 0x9b, 0xd8, 0xfd, 0x91, 0x8b, 0xbd, 0x7f, 0x30, 0xd8, 0xe3, 0xf4, 0x01};

std::string dynamicText() {
  std::string t;
  for (int i = 0; i < 40; ++i)
    t += "RECORD " + std::to_string(i % 7) + " TEMP " + std::to_string(i * 37 % 100) + " WIND " + std::to_string(i * 13 % 50) + "\n";
  return t;
}

TEST(Inflate, StoredFixedAndDynamicBlocks) {
  EXPECT_EQ(inflated(storedBlock(true, "hello")).text, "hello");
  EXPECT_EQ(inflated(storedBlock(true, "")).status, InflateStatus::done);
  const Bytes fixed = fixedBlock(true).literals("ab").match(4, 2).match(12, 6).match(258, 1).fixed(256).bytes;
  const Inflated f = inflated(fixed);
  EXPECT_EQ(f.status, InflateStatus::done) << inflateStatusName(f.status);
  EXPECT_EQ(f.text, "ababab" "abababababab" + std::string(258, 'b'));
  // Blocks of each kind after one another in one stream of bits; a match reaches back into the
  // block before.
  const Bytes mixed = BitWriter{}.stored(false, "xyz").bits(0, 1).bits(1, 2).literals("1").match(3, 4).fixed(256).stored(true, "!").bytes;
  const Inflated m = inflated(mixed);
  EXPECT_EQ(m.status, InflateStatus::done) << inflateStatusName(m.status);
  EXPECT_EQ(m.text, "xyz1xyz!");
  const Inflated d = inflated(dynamicStream);
  EXPECT_EQ(d.status, InflateStatus::done) << inflateStatusName(d.status);
  EXPECT_EQ(d.text, dynamicText());
  // Exactly as much room as the output needs is enough.
  EXPECT_EQ(inflated(dynamicStream, dynamicText().size()).status, InflateStatus::done);
}

// A dynamic block whose codes run from one bit to fifteen: 'A' to 'O' in 1 to 15 bits and the end
// of block in 15, written through a code-length code of sixteen four-bit codes (length L as L).
Bytes longCodes(std::string_view text) {
  BitWriter w;
  w.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(15, 4);  // 257 literal/length codes, one distance, 19 length codes
  for (const int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) w.bits(symbol < 16 ? 4 : 0, 3);
  for (int s = 0; s < 257; ++s) w.code(s >= 'A' && s <= 'O' ? static_cast<std::uint32_t>(s - 'A' + 1) : s == 256 ? 15 : 0, 4);
  w.code(1, 4);  // the one distance code, never used
  // Canonically, a code of L < 15 bits is L - 1 ones and a zero; 'O' and the end are 14 ones and a zero or a one.
  for (const char c : text) {
    const int l = c - 'A' + 1;
    w.code((1u << l) - 2, l);
  }
  return w.code((1u << 15) - 1, 15).bytes;
}

TEST(Inflate, CodesLongerThanTheFastTable) {
  const std::string text = "OABCDEFGHIJKLMNOONMLKJIHGFEDCBAOKO";
  const Inflated r = inflated(longCodes(text));
  EXPECT_EQ(r.status, InflateStatus::done) << inflateStatusName(r.status);
  EXPECT_EQ(r.text, text);
}

TEST(Inflate, MalformedStreamsFailEachByItsKind) {
  const auto dynamicHeader = [](int literals, int distances, int lengthCodes) {
    return std::move(BitWriter{}.bits(1, 1).bits(2, 2).bits(static_cast<std::uint32_t>(literals - 257), 5)
                         .bits(static_cast<std::uint32_t>(distances - 1), 5).bits(static_cast<std::uint32_t>(lengthCodes - 4), 4));
  };
  // Code-length code: 16 and 0 one bit each (order 16, 17, 18, 0), so bit 0 is a zero length, 1 a repeat.
  const auto zeroOrRepeat = [&] { return std::move(dynamicHeader(257, 1, 4).bits(1, 3).bits(0, 3).bits(0, 3).bits(1, 3)); };
  BitWriter noEnd = zeroOrRepeat();
  for (int k = 0; k < 258; ++k) noEnd.code(0, 1);
  BitWriter overfull = dynamicHeader(257, 1, 19);
  for (int k = 0; k < 19; ++k) overfull.bits(1, 3);
  const struct {
    const char* what;
    Bytes stream;
    std::size_t room;
    InflateStatus status;
  } cases[] = {
      {"empty input", {}, 10, InflateStatus::truncated},
      {"block type 3", {0x07}, 10, InflateStatus::badBlockType},
      {"stored length and complement differ", {0x01, 0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e'}, 10, InflateStatus::badStoredLength},
      {"stored block cut short", {0x01, 0x05, 0x00, 0xfa, 0xff, 'a', 'b'}, 10, InflateStatus::truncated},
      {"stored block's length cut short", {0x01, 0x05, 0x00}, 10, InflateStatus::truncated},
      {"stored block longer than the room", storedBlock(true, "hello"), 4, InflateStatus::outputTooLong},
      {"no last block", storedBlock(false, "hello"), 10, InflateStatus::truncated},
      {"bytes after the last block", join(storedBlock(true, "hi"), {0x00}), 10, InflateStatus::trailingBytes},
      {"fixed literals beyond the room", fixedBlock(true).literals("abcde").fixed(256).bytes, 4, InflateStatus::outputTooLong},
      {"fixed match beyond the room", fixedBlock(true).literals("a").match(4, 1).fixed(256).bytes, 4, InflateStatus::outputTooLong},
      {"distance before the first byte", fixedBlock(true).literals("a").match(3, 2).fixed(256).bytes, 10, InflateStatus::distanceTooFar},
      {"distance with nothing before", fixedBlock(true).match(3, 1).fixed(256).bytes, 10, InflateStatus::distanceTooFar},
      {"fixed length symbol 286", fixedBlock(true).literals("a").fixed(286).bytes, 10, InflateStatus::badCode},
      {"fixed distance symbol 30", fixedBlock(true).literals("a").fixed(257).code(30, 5).fixed(256).bytes, 10, InflateStatus::badCode},
      {"fixed block without its end", fixedBlock(true).literals("abc").bytes, 10, InflateStatus::truncated},
      {"more than 286 literal/length codes", dynamicHeader(287, 1, 4).bytes, 10, InflateStatus::badCodeLengths},
      {"over-subscribed code-length code", overfull.bytes, 10, InflateStatus::badCodeLengths},
      {"repeat before any length", zeroOrRepeat().code(1, 1).bits(0, 2).bytes, 10, InflateStatus::badCodeLengths},
      {"repeat past the last length", [&] {
         BitWriter w = zeroOrRepeat();
         for (int k = 0; k < 256; ++k) w.code(0, 1);
         return w.code(1, 1).bits(3, 2).bytes;  // six more where two are left
       }(), 10, InflateStatus::badCodeLengths},
      {"no end-of-block code", noEnd.bytes, 10, InflateStatus::badCodeLengths},
      {"incomplete literal/length code", [&] {
         // Code-length code: 0 in one bit, 2 and 16 in two (the order reaches 2 at its 16th place).
         BitWriter w = dynamicHeader(257, 1, 16);
         for (const int l : {2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}) w.bits(static_cast<std::uint32_t>(l), 3);
         for (int k = 0; k < 256; ++k) w.code(0, 1);
         return w.code(2, 2).code(0, 1).bytes;  // only the end of block, in two bits of four
       }(), 10, InflateStatus::badCodeLengths},
      {"dynamic output beyond the room", dynamicStream, dynamicText().size() - 1, InflateStatus::outputTooLong},
      {"a repeat whose extra bits are past the end", [&] {
         // Code-length code 16 and 0 in one bit each, seven given (order 16, 17, 18, 0, 8, 7, 9), so
         // that the repeat ends a byte: its extra bits, past the end, would repeat past the last length.
         BitWriter w = dynamicHeader(257, 1, 7);
         for (const int l : {1, 0, 0, 1, 0, 0, 0}) w.bits(static_cast<std::uint32_t>(l), 3);
         for (int k = 0; k < 257; ++k) w.code(0, 1);
         w.code(1, 1);
         EXPECT_EQ(w.used, 8);
         return w.bytes;
       }(), 10, InflateStatus::truncated},
  };
  for (const auto& c : cases) {
    const Inflated r = inflated(c.stream, c.room);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << inflateStatusName(r.status);
  }
}

// Every cut and every changed byte of real streams ends in a status, with no read or write out of
// bounds (the sanitizers' build sees those). A cut one is found cut short, whatever its last bits
// would have meant, and its output is what the whole stream makes up to there: no byte is made of
// the bits that are missing.
TEST(Inflate, CutOrChangedStreamsNeverOverrun) {
  const Bytes fixed = fixedBlock(true).literals("weather").match(258, 7).fixed(256).bytes;
  const Bytes stored = BitWriter{}.stored(false, "abc").bits(0, 1).bits(1, 2).literals("d").match(4, 4).fixed(256).stored(true, "!").bytes;
  const Bytes longs = longCodes("OAONO");
  for (const Bytes* whole : {&dynamicStream, &fixed, &stored, &longs}) {
    const std::string all = inflated(*whole).text;
    for (std::size_t n = 0; n < whole->size(); ++n) {
      const Bytes cut(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(n));
      const Inflated r = inflated(cut);
      EXPECT_EQ(r.status, InflateStatus::truncated) << "cut at " << n << ": " << inflateStatusName(r.status);
      EXPECT_EQ(r.text, all.substr(0, r.text.size())) << "cut at " << n;
    }
    for (std::size_t n = 0; n < whole->size(); ++n)
      for (const std::uint8_t flip : {0x01, 0x10, 0xff}) {
        Bytes changed = *whole;
        changed[n] ^= flip;
        inflated(changed, 300);
      }
  }
}

TEST(EntryRoom, UnpacksIntoKeptMemoryAndChecksTheSize) {
  EntryRoom room;
  const auto unpack = [&](const Bytes& packed, int method, std::size_t size, std::size_t limit = 1 << 20) {
    std::uint8_t* to = room.packedRoom(packed.size(), 2 * limit);
    if (!to) return InflateStatus::outputTooLong;
    std::copy(packed.begin(), packed.end(), to);
    return room.unpack(method, size, limit);
  };
  const std::string text = dynamicText();
  ASSERT_EQ(unpack(dynamicStream, 8, text.size()), InflateStatus::done);
  EXPECT_EQ(std::string(room.bytes().begin(), room.bytes().end()), text);
  const std::uint8_t* kept = room.bytes().data();
  const Bytes small = fixedBlock(true).literals("ab").match(3, 2).fixed(256).bytes;
  ASSERT_EQ(unpack(small, 8, 5), InflateStatus::done);
  EXPECT_EQ(std::string(room.bytes().begin(), room.bytes().end()), "ababa");
  EXPECT_EQ(room.bytes().data(), kept) << "a smaller entry goes where the larger one was";
  ASSERT_EQ(unpack({'w', 't', 'h'}, 0, 3), InflateStatus::done);
  EXPECT_EQ(std::string(room.bytes().begin(), room.bytes().end()), "wth");

  const struct {
    const char* what;
    Bytes packed;
    int method;
    std::size_t size, limit;
    InflateStatus status;
  } failures[] = {
      {"deflated, shorter than it says", small, 8, 6, 100, InflateStatus::truncated},
      {"deflated, longer than it says", small, 8, 4, 100, InflateStatus::outputTooLong},
      {"says more than the limit", small, 8, 5, 4, InflateStatus::outputTooLong},
      {"stored, shorter than it says", {'a'}, 0, 2, 100, InflateStatus::truncated},
      {"stored, longer than it says", {'a', 'b'}, 0, 1, 100, InflateStatus::outputTooLong},
      {"another method", small, 12, 5, 100, InflateStatus::badBlockType},
      {"damaged", {0x07}, 8, 5, 100, InflateStatus::badBlockType},
      {"stored bytes beyond twice the limit", Bytes(9), 8, 1, 4, InflateStatus::outputTooLong},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(unpack(f.packed, f.method, f.size, f.limit), f.status) << f.what;
    EXPECT_TRUE(room.bytes().empty()) << f.what << ": no bytes are offered after a failure";
  }
  // Refused stored bytes leave none of an earlier entry's to unpack.
  ASSERT_EQ(unpack({'w', 't', 'h'}, 0, 3), InflateStatus::done);
  EXPECT_EQ(room.packedRoom(9, 8), nullptr);
  EXPECT_EQ(room.unpack(0, 3, 100), InflateStatus::truncated);
  EXPECT_EQ(room.packedRoom(8, 8) != nullptr, true) << "up to the limit";
}

// The room itself: it grows for a size larger than it holds and keeps its place for one no larger;
// it is never none, not even for nothing (none would say the entry is refused).
TEST(EntryRoom, RoomHoldsEverySizeAskedFor) {
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;
  } sequences[] = {
      {"nothing, then one byte", {0, 1}},
      {"small, then ever larger", {3, 4, 1000, 70000}},
      {"large, smaller, then larger than both", {5000, 10, 5000, 5001}},
  };
  for (const auto& s : sequences) {
    Room room;
    std::uint8_t mark = 0;
    for (const std::size_t size : s.sizes) {
      const std::uint8_t* before = room.data();
      const std::size_t held = room.capacity();
      std::uint8_t* at = room.reserve(size);
      ASSERT_NE(at, nullptr) << s.what << ": " << size;
      EXPECT_GE(room.capacity(), size) << s.what << ": " << size << " after " << held;
      if (before && size <= held) {
        EXPECT_EQ(at, before) << s.what << ": " << size << " goes where " << held << " went";
      }
      std::fill_n(at, size, ++mark);
      EXPECT_EQ(static_cast<std::size_t>(std::count(at, at + size, mark)), size) << s.what << ": " << size;
    }
  }
}

// Entries one after another, each larger than the one before in its stored bytes, its unpacked
// bytes or both: each goes whole into room of its own size (written past the end of a smaller room,
// AddressSanitizer would say so), and comes out as it went in.
TEST(EntryRoom, EachLargerEntryGetsRoomForAllItsBytes) {
  std::string many(5000, ' ');
  for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<char>('a' + k % 26);
  BitWriter runs = fixedBlock(true).literals("r");
  for (int k = 0; k < 20; ++k) runs.match(258, 1);
  const struct {
    const char* what;
    Bytes packed;
    int method;
    std::string text;
  } entries[] = {
      {"an empty entry, first of all", {}, 0, ""},
      {"three stored bytes", {'w', 't', 'h'}, 0, "wth"},
      {"5000 stored bytes", Bytes(many.begin(), many.end()), 0, many},
      {"a deflated entry of 5 bytes", fixedBlock(true).literals("ab").match(3, 2).fixed(256).bytes, 8, "ababa"},
      {"a larger deflated one", dynamicStream, 8, dynamicText()},
      {"a few packed bytes that unpack to 5161", runs.fixed(256).bytes, 8, std::string(1 + 20 * 258, 'r')},
      {"a smaller one after them", {'z'}, 0, "z"},
  };
  EntryRoom room;
  for (const auto& e : entries) {
    std::uint8_t* to = room.packedRoom(e.packed.size(), 1 << 20);
    ASSERT_NE(to, nullptr) << e.what;
    std::copy(e.packed.begin(), e.packed.end(), to);
    ASSERT_EQ(room.unpack(e.method, e.text.size(), 1 << 20), InflateStatus::done) << e.what;
    EXPECT_EQ(std::string(room.bytes().begin(), room.bytes().end()), e.text) << e.what;
  }
}

}  // namespace
}  // namespace kelbar
