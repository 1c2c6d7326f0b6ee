// Unformatted sequential records over plain byte vectors: the writer's exact bytes, the reader's
// acceptance and rejection rules.
#include "units/unformatted_layout.h"

#include <gtest/gtest.h>

#include "units/fake_file_system.h"

namespace kelbar {
namespace {

using testing::Bytes;
using testing::bytes;

// Collects what the writer puts, in order, and never fails.
class VectorSink final : public RecordSink {
 public:
  ErrorCondition put(const std::byte* b, std::size_t n) override {
    data.insert(data.end(), b, b + n);
    return ErrorCondition::none;
  }
  Bytes data;
};

class VectorSource final : public RecordSource {
 public:
  explicit VectorSource(Bytes d) : data(std::move(d)) {}
  // Goes byte by byte so that a take reaching past the end still delivers the bytes there are and
  // leaves the position at the end. A take of zero bytes succeeds even there.
  ErrorCondition take(std::byte* destination, std::size_t n) override {
    for (; n > 0; --n) {
      if (position == data.size()) return ErrorCondition::endOfFile;
      // With a null destination the bytes are skipped: the position moves on and nothing is
      // stored.
      if (destination) *destination++ = data[position];
      ++position;
    }
    return ErrorCondition::none;
  }
  Bytes data;
  std::size_t position = 0;
};

// The step of 7 makes the pattern repeat only after 256 bytes, so two neighbouring blocks of 128
// always differ and a swapped or repeated block is noticed. The seed shifts the pattern to tell
// records apart.
Bytes content(std::size_t n, int seed = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  return b;
}

// The layout built by hand: blocks of 128 framed by 0x81, the last framed by its length.
Bytes framed(const Bytes& record) {
  Bytes out;
  std::size_t at = 0;
  // Strictly greater: a record of exactly 128 bytes is one last block framed by 0x80, and 256
  // bytes are one block framed by 0x81 and one by 0x80.
  while (record.size() - at > 128) {
    out.push_back(std::byte{0x81});
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.begin() + static_cast<std::ptrdiff_t>(at + 128));
    out.push_back(std::byte{0x81});
    at += 128;
  }
  // Between 0 and 128. An empty record still gets its two bytes, 0x00 0x00.
  const auto last = static_cast<std::byte>(record.size() - at);
  out.push_back(last);
  out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.end());
  out.push_back(last);
  return out;
}

TEST(UnformattedWriter, RecordsOfEachSize) {
  struct Row {
    std::size_t n;
    Bytes lengthBytes;  // the length bytes in file order
    std::size_t fileSize;
  };
  // The rows lie on both sides of the block border. The last one lists no length bytes, which
  // skips that check; its size is 48 * 130 + 58 = 6298.
  const Row rows[] = {
      {0, bytes({0x00, 0x00}), 2},
      {1, bytes({0x01, 0x01}), 3},
      {128, bytes({0x80, 0x80}), 130},
      {129, bytes({0x81, 0x81, 0x01, 0x01}), 133},
      {256, bytes({0x81, 0x81, 0x80, 0x80}), 260},
      {6200, {}, 6298},
  };
  for (const Row& row : rows) {
    Bytes record = content(row.n);
    const TransferItem items[] = {{record.data(), record.size()}};
    VectorSink sink;
    // False means that the lead byte is no longer due, so the sink holds the record alone.
    bool lead = false;
    ASSERT_EQ(writeUnformattedRecord(sink, items, record.size(), lead), ErrorCondition::none);
    EXPECT_EQ(sink.data.size(), row.fileSize) << row.n;
    EXPECT_EQ(sink.data, framed(record)) << row.n;
    if (!row.lengthBytes.empty()) {
      Bytes lengths;
      // Walks from block to block. A block takes its bytes and two length bytes, so 129 bytes of
      // data are read as 0x81 at 0 and 129, then 0x01 at 130 and 132.
      for (std::size_t at = 0; at < sink.data.size();) {
        const auto l = sink.data[at];
        const std::size_t count = l == std::byte{0x81} ? 128 : static_cast<std::size_t>(l);
        lengths.push_back(l);
        lengths.push_back(sink.data[at + count + 1]);
        at += count + 2;
      }
      EXPECT_EQ(lengths, row.lengthBytes) << row.n;
    }
  }
}

TEST(UnformattedWriter, WeatherRecordBlocksAndItemsAcrossBlocks) {
  Bytes a = content(100, 1), b = content(6000, 2), c = content(100, 3);
  // Blocks ignore item borders: the first takes 100 bytes of a and 28 of b, and c fills the last
  // 44 bytes of block 48 and all 56 of block 49. The item of length zero in between must leave no
  // trace.
  const TransferItem items[] = {{a.data(), a.size()}, {b.data(), 0}, {b.data(), b.size()}, {c.data(), c.size()}};
  VectorSink sink;
  bool lead = true;
  ASSERT_EQ(writeUnformattedRecord(sink, items, 6200, lead), ErrorCondition::none);
  // The writer clears the flag once it has put the lead byte, so the next record does not get
  // another.
  EXPECT_FALSE(lead);
  Bytes whole = a;
  whole.insert(whole.end(), b.begin(), b.end());
  whole.insert(whole.end(), c.begin(), c.end());
  Bytes expected = bytes({0x4B});
  const Bytes body = framed(whole);
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(sink.data, expected);
  // 47 blocks of 130 bytes come before it; the added 1 is the lead byte.
  EXPECT_EQ(sink.data[1 + 6110], std::byte{0x81});  // block 48
  EXPECT_EQ(sink.data[1 + 6240], std::byte{0x38});  // block 49, 56 bytes
  EXPECT_EQ(sink.data[1 + 6297], std::byte{0x38});
}

TEST(UnformattedWriter, FinishWritesLeadByteOnlyWhenNoRecord) {
  VectorSink empty;
  bool lead = true;
  // An end marker needs a lead byte before it, so finishing adds one if no record has done so.
  finishUnformattedFile(empty, lead);
  EXPECT_EQ(empty.data, bytes({0x4B, 0x82}));
  VectorSink after;
  lead = false;
  finishUnformattedFile(after, lead);
  EXPECT_EQ(after.data, bytes({0x82}));
}

// A whole file built without the writer, so that a fault shared by writer and reader cannot hide.
Bytes file(std::initializer_list<Bytes> records, bool endMarker = true) {
  Bytes out = bytes({0x4B});
  for (const Bytes& r : records) {
    const Bytes f = framed(r);
    out.insert(out.end(), f.begin(), f.end());
  }
  if (endMarker) out.push_back(std::byte{0x82});
  return out;
}

// The caller keeps the lead flag from one record to the next: true before the first, when the lead
// byte is still to be checked.
ErrorCondition readInto(VectorSource& source, Bytes& item, bool& lead, std::uint64_t* recordBytes = nullptr) {
  const TransferItem items[] = {{item.data(), item.size()}};
  return readUnformattedRecord(source, items, lead, recordBytes);
}

TEST(UnformattedReader, LongRecordIntoShortItemThenNextRecord) {
  const Bytes first = content(6300, 1), second = content(6200, 2);
  VectorSource source(file({first, second}));
  bool lead = true;
  // The item is full 56 bytes into block 49. The other 72 bytes of that block and the 28 of block
  // 50 must still be consumed, or the next READ would start inside this record.
  Bytes item(6200);
  std::uint64_t recordBytes = 0;
  ASSERT_EQ(readInto(source, item, lead, &recordBytes), ErrorCondition::none);
  EXPECT_TRUE(std::equal(item.begin(), item.end(), first.begin()));
  EXPECT_EQ(recordBytes, 6300u) << "the dropped bytes count";
  ASSERT_EQ(readInto(source, item, lead, &recordBytes), ErrorCondition::none);
  EXPECT_EQ(item, second);
  EXPECT_EQ(recordBytes, 6200u);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::endOfFile);
}

TEST(UnformattedReader, ShortRecordKeepsWhatItHeld) {
  const Bytes shorter = content(6000, 4);
  VectorSource source(file({shorter}));
  bool lead = true;
  // The filler shows that the 200 bytes the record could not supply are untouched.
  Bytes item(6200, std::byte{0xEE});
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::recordTooShort);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), item.begin()));
  EXPECT_EQ(item[6000], std::byte{0xEE});
}

TEST(UnformattedReader, EmptyItemListSkipsARecord) {
  const Bytes second = content(10, 5);
  // 300 bytes are three blocks, so skipping has to follow the chain to the last block and not just
  // pass over one.
  VectorSource source(file({content(300), second}));
  bool lead = true;
  EXPECT_EQ(readUnformattedRecord(source, {}, lead), ErrorCondition::none);
  Bytes item(10);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::none);
  EXPECT_EQ(item, second);
}

TEST(UnformattedReader, DamagedFiles) {
  // 206 bytes: the lead byte at 0, a full block at 1 to 130, a block of 72 at 131 to 204 and the
  // end marker at 205.
  const Bytes good = file({content(200)});
  struct Row {
    const char* what;
    Bytes data;
    ErrorCondition expected;
  };
  // Changes one byte of a fresh copy, so each row has a single fault.
  auto with = [&](std::size_t at, int value) {
    Bytes d = good;
    d[at] = static_cast<std::byte>(value);
    return d;
  };
  // A wrong length byte is a layout error, while running out of bytes counts as the end of the
  // file, even inside a block. The last row has a complete record and succeeds, because the end
  // marker is not looked for until the next READ.
  const Row rows[] = {
      {"lead byte", with(0, 0x4C), ErrorCondition::notUnformattedLayout},
      {"trailing byte of a full block", with(1 + 129, 0x80), ErrorCondition::notUnformattedLayout},
      {"trailing byte of the last block", with(1 + 130 + 73, 0x47), ErrorCondition::notUnformattedLayout},
      {"leading 0x83", with(1, 0x83), ErrorCondition::notUnformattedLayout},
      {"leading 0xFF", with(1, 0xFF), ErrorCondition::notUnformattedLayout},
      {"end marker first", with(1, 0x82), ErrorCondition::endOfFile},
      {"empty file", {}, ErrorCondition::endOfFile},
      {"lead byte alone", bytes({0x4B}), ErrorCondition::endOfFile},
      {"cut inside a block", Bytes(good.begin(), good.begin() + 50), ErrorCondition::endOfFile},
      {"cut before a trailing byte", Bytes(good.begin(), good.begin() + 129), ErrorCondition::endOfFile},
      {"no end marker", file({content(200)}, false), ErrorCondition::none},
  };
  for (const Row& row : rows) {
    VectorSource source(row.data);
    bool lead = true;
    Bytes item(200);
    EXPECT_EQ(readInto(source, item, lead), row.expected) << row.what;
  }
}

TEST(UnformattedReader, FileWithoutEndMarkerEndsAtItsPhysicalEnd) {
  VectorSource source(file({content(5)}, false));
  bool lead = true;
  Bytes item(5);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::none);
  // The missing end marker gives the same result as one that is there.
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::endOfFile);
}

TEST(UnformattedLayout, WriterOutputReadsBackForEverySize) {
  // Up to 600 bytes covers records of one to five blocks and each length of a last block. At 0 the
  // reader has to return an empty record first and the end only after it.
  for (std::size_t n = 0; n <= 600; n += 1) {
    const Bytes record = content(n, static_cast<int>(n));
    const TransferItem items[] = {{const_cast<std::byte*>(record.data()), record.size()}};
    VectorSink sink;
    bool lead = true;
    writeUnformattedRecord(sink, items, n, lead);
    finishUnformattedFile(sink, lead);
    VectorSource source(sink.data);
    // Set again because reading starts at the lead byte, and the writer has cleared it.
    lead = true;
    Bytes back(n);
    ASSERT_EQ(readInto(source, back, lead), ErrorCondition::none) << n;
    EXPECT_EQ(back, record) << n;
    EXPECT_EQ(readInto(source, back, lead), ErrorCondition::endOfFile) << n;
  }
}

}  // namespace
}  // namespace kelbar
