// Unformatted sequential records over plain byte vectors: the writer's exact bytes, the reader's
// acceptance and rejection rules.
#include "units/unformatted_framing.h"

#include <gtest/gtest.h>

#include "units/fake_file_system.h"

namespace kelbar {
namespace {

using testing::Bytes;
using testing::bytes;

// Checks the record writer and reader against in-memory sinks and sources, comparing bytes with a
// layout the tests build by hand. Writer tests frame items into a sink and compare the result with
// framed(); reader tests parse bytes from file(), whole or damaged, and check the status and what
// reached the item. The last test joins both, over buffers of several sizes. A lead flag is passed
// by reference from call to call: it starts true where a file's first byte, 0x4B, is still due, so
// it must be set again before each new file.
class VectorSink final : public RecordSink {
 public:
  ErrorCondition put(const std::byte* b, std::size_t n) override {
    data.insert(data.end(), b, b + n);
    return ErrorCondition::none;
  }
  Bytes data;
};

// A sink with a buffer of its own of `window` bytes, as a unit's transfer buffer: the writer
// frames blocks in place in it, and puts the ones that reach past its end.
class BufferedSink final : public RecordSink {
 public:
  // The window must be above zero, since put stores into the buffer before it compares the fill
  // with the size.
  explicit BufferedSink(std::size_t window) : buffer_(window) {}
  ErrorCondition put(const std::byte* b, std::size_t n) override {
    for (; n > 0; --n) {
      buffer_[fill_++] = *b++;
      // Flushing as soon as the buffer is full, not at the next byte, keeps space() from being
      // empty between calls; commit(0) adds nothing and only runs the flush.
      if (fill_ == buffer_.size()) commit(0);
    }
    return ErrorCondition::none;
  }
  std::span<std::byte> space() override { return std::span(buffer_).subspan(fill_); }
  // The caller has already written n bytes into space(), so n must not exceed that span's size. A
  // fill that went past the end would miss the equality test and the buffer would not be flushed.
  ErrorCondition commit(std::size_t n) override {
    fill_ += n;
    if (fill_ == buffer_.size()) {
      written_.insert(written_.end(), buffer_.begin(), buffer_.end());
      fill_ = 0;
    }
    return ErrorCondition::none;
  }
  // The flushed windows followed by the part still in the buffer, so a file can be compared
  // without a final flush.
  Bytes data() const {
    Bytes all = written_;
    all.insert(all.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(fill_));
    return all;
  }

 private:
  Bytes buffer_;
  // Between calls this stays below the buffer's size.
  std::size_t fill_ = 0;
  Bytes written_;
};

// With a window, the source shows the bytes up to the end of the current window as read ahead,
// as a transfer buffer of that size filled from the file would.
class VectorSource final : public RecordSource {
 public:
  explicit VectorSource(Bytes d, std::size_t window = 0) : data(std::move(d)), window_(window) {}
  // Bytes before the end are delivered and counted even when the call then fails with endOfFile. A
  // null destination drops the bytes but still moves the position.
  ErrorCondition take(std::byte* destination, std::size_t n) override {
    for (; n > 0; --n) {
      if (position == data.size()) return ErrorCondition::endOfFile;
      if (destination) *destination++ = data[position];
      ++position;
    }
    return ErrorCondition::none;
  }
  std::span<const std::byte> ahead() override {
    if (window_ == 0) return {};
    // The end is the next multiple of the window, cut to the data. With a window of 131, position
    // 130 shows one byte and position 131 shows up to 131 more, so a block may lie across two
    // windows.
    const std::size_t end = std::min(data.size(), (position / window_ + 1) * window_);
    return std::span(data).subspan(position, end - position);
  }
  // Nothing is checked here: n must be no more than ahead() has just shown, or the position passes
  // the end of the data and the equality test in take no longer stops it.
  void skip(std::size_t n) override { position += n; }
  Bytes data;
  std::size_t position = 0;

 private:
  std::size_t window_;
};

// Sizes of the buffers under the layout: none (every byte through take and put), one that holds
// just one whole block and its length bytes, and a few blocks.
constexpr std::size_t windows[] = {0, 131, 300};

// The pattern repeats after 256 bytes, not 128, so neighbouring full blocks differ and a swapped
// or repeated block shows up. The seed shifts the pattern to tell records apart.
Bytes content(std::size_t n, int seed = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  return b;
}

// The layout built by hand: blocks of 128 framed by 0x81, the last framed by its length.
Bytes framed(const Bytes& record) {
  Bytes out;
  std::size_t at = 0;
  // Strictly greater, so a record of exactly 128 bytes is one last block framed by 0x80, and 129
  // bytes make a full block and a block of one. An empty record still gets its two zero length
  // bytes.
  while (record.size() - at > 128) {
    out.push_back(std::byte{0x81});
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.begin() + static_cast<std::ptrdiff_t>(at + 128));
    out.push_back(std::byte{0x81});
    at += 128;
  }
  const auto last = static_cast<std::byte>(record.size() - at);
  out.push_back(last);
  out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at), record.end());
  out.push_back(last);
  return out;
}

// For 6200 bytes, 48 full blocks take 48 * 130 = 6240 bytes and the remaining 56 take 58, which
// makes 6298. That row leaves its length bytes empty, which skips their check.
TEST(UnformattedWriter, RecordsOfEachSize) {
  struct Row {
    std::size_t n;
    Bytes lengthBytes;  // the length bytes in file order
    std::size_t fileSize;
  };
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
    bool lead = false;
    ASSERT_EQ(writeUnformattedRecord(sink, items, record.size(), lead), ErrorCondition::none);
    EXPECT_EQ(sink.data.size(), row.fileSize) << row.n;
    EXPECT_EQ(sink.data, framed(record)) << row.n;
    if (!row.lengthBytes.empty()) {
      Bytes lengths;
      for (std::size_t at = 0; at < sink.data.size();) {
        const auto l = sink.data[at];
        // 0x81 stands for 128 bytes of data with more of the record to follow; other values are
        // the count itself. The trailing byte is at count + 1, and the next block at count + 2.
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
  // The items end away from block ends: the last one starts at byte 6100, inside block 48 (6016 to
  // 6143), and puts 44 bytes there and 56 in block 49. The item of zero bytes must leave no trace.
  const TransferItem items[] = {{a.data(), a.size()}, {b.data(), 0}, {b.data(), b.size()}, {c.data(), c.size()}};
  VectorSink sink;
  bool lead = true;
  ASSERT_EQ(writeUnformattedRecord(sink, items, 6200, lead), ErrorCondition::none);
  EXPECT_FALSE(lead);
  Bytes whole = a;
  whole.insert(whole.end(), b.begin(), b.end());
  whole.insert(whole.end(), c.begin(), c.end());
  Bytes expected = bytes({0x4B});
  const Bytes body = framed(whole);
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(sink.data, expected);
  EXPECT_EQ(sink.data[1 + 6110], std::byte{0x81});  // block 48
  EXPECT_EQ(sink.data[1 + 6240], std::byte{0x38});  // block 49, 56 bytes
  EXPECT_EQ(sink.data[1 + 6297], std::byte{0x38});
}

// A file with no records still needs its lead byte before the end marker, so finishing writes it
// when it is pending.
TEST(UnformattedWriter, FinishWritesLeadByteOnlyWhenNoRecord) {
  VectorSink empty;
  bool lead = true;
  finishUnformattedFile(empty, lead);
  EXPECT_EQ(empty.data, bytes({0x4B, 0x82}));
  VectorSink after;
  lead = false;
  finishUnformattedFile(after, lead);
  EXPECT_EQ(after.data, bytes({0x82}));
}

Bytes file(std::initializer_list<Bytes> records, bool endMarker = true) {
  Bytes out = bytes({0x4B});
  for (const Bytes& r : records) {
    const Bytes f = framed(r);
    out.insert(out.end(), f.begin(), f.end());
  }
  if (endMarker) out.push_back(std::byte{0x82});
  return out;
}

ErrorCondition readInto(VectorSource& source, Bytes& item, bool& lead, std::uint64_t* recordBytes = nullptr) {
  const TransferItem items[] = {{item.data(), item.size()}};
  return readUnformattedRecord(source, items, lead, recordBytes);
}

// The item is full 56 bytes into block 49. The other 72 bytes of that block and the last block of
// 28 must be passed over, or the second read would start inside the first record.
TEST(UnformattedReader, LongRecordIntoShortItemThenNextRecord) {
  const Bytes first = content(6300, 1), second = content(6200, 2);
  VectorSource source(file({first, second}));
  bool lead = true;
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
  // The 0xEE filler shows that bytes past the record's end are left alone.
  Bytes item(6200, std::byte{0xEE});
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::recordTooShort);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), item.begin()));
  EXPECT_EQ(item[6000], std::byte{0xEE});
}

// With no items the whole record of 300 bytes, three blocks, is passed over and the next read
// starts at the second record.
TEST(UnformattedReader, EmptyItemListSkipsARecord) {
  const Bytes second = content(10, 5);
  VectorSource source(file({content(300), second}));
  bool lead = true;
  EXPECT_EQ(readUnformattedRecord(source, {}, lead), ErrorCondition::none);
  Bytes item(10);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::none);
  EXPECT_EQ(item, second);
}

TEST(UnformattedReader, DamagedFiles) {
  const Bytes good = file({content(200)});
  struct Row {
    const char* what;
    Bytes data;
    ErrorCondition expected;
  };
  // Each call changes one byte of a fresh copy. In the good file the first block's length bytes
  // are at 1 and 130, the last block's at 131 and 204 (both 0x48, for 72 bytes), and the end
  // marker is at 205.
  auto with = [&](std::size_t at, int value) {
    Bytes d = good;
    d[at] = static_cast<std::byte>(value);
    return d;
  };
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
    // The status must not depend on whether the reader finds bytes through ahead() or has to take
    // them.
    for (const std::size_t window : windows) {
      VectorSource source(row.data, window);
      bool lead = true;
      Bytes item(200);
      EXPECT_EQ(readInto(source, item, lead), row.expected) << row.what << ", window " << window;
    }
  }
}

TEST(UnformattedReader, FileWithoutEndMarkerEndsAtItsPhysicalEnd) {
  VectorSource source(file({content(5)}, false));
  bool lead = true;
  Bytes item(5);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::none);
  EXPECT_EQ(readInto(source, item, lead), ErrorCondition::endOfFile);
}

// Through buffers of every kind, framed in place or put piece by piece, the bytes are the same
// and read back whole; two records in a row cross the buffers' ends at every place.
TEST(UnformattedFraming, WriterOutputReadsBackForEverySize) {
  // Up to 600 bytes covers records of one to five blocks, with last blocks of every length from 1
  // to 128, and the empty record.
  for (std::size_t n = 0; n <= 600; n += 1) {
    const Bytes record = content(n, static_cast<int>(n));
    // The item's pointer is not const, but the record is, so the writer may only read through it.
    const TransferItem items[] = {{const_cast<std::byte*>(record.data()), record.size()}};
    VectorSink plain;
    bool lead = true;
    for (int r = 0; r < 2; ++r) writeUnformattedRecord(plain, items, n, lead);
    finishUnformattedFile(plain, lead);
    for (const std::size_t window : windows) {
      Bytes written = plain.data;
      if (window > 0) {
        BufferedSink sink(window);
        lead = true;
        for (int r = 0; r < 2; ++r) writeUnformattedRecord(sink, items, n, lead);
        finishUnformattedFile(sink, lead);
        written = sink.data();
        ASSERT_EQ(written, plain.data) << n << ", window " << window;
      }
      VectorSource source(written, window);
      lead = true;
      for (int r = 0; r < 2; ++r) {
        Bytes back(n);
        ASSERT_EQ(readInto(source, back, lead), ErrorCondition::none) << n << ", window " << window;
        EXPECT_EQ(back, record) << n << ", window " << window;
      }
      // A third read must meet the end marker. For n = 0 this also shows that an empty record,
      // framed by two zeros, is not taken for the end of the file.
      Bytes back(n);
      EXPECT_EQ(readInto(source, back, lead), ErrorCondition::endOfFile) << n << ", window " << window;
    }
  }
}

}  // namespace
}  // namespace kelbar
