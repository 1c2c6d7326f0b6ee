// Unformatted sequential records. The writer knows each record's length before its first byte,
// so every length byte is written in its final place, strictly in order.
#include "units/unformatted_framing.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelbar {
namespace {

// Walks the bytes of an item list across item boundaries.
class ItemBytes {
 public:
  explicit ItemBytes(std::span<const TransferItem> items) : items_(items) { skipEmpty(); }

  bool full() const { return index_ == items_.size(); }

  // Gives out the next n content bytes to out, zeros once the items are used up.
  ErrorCondition putTo(RecordSink& out, std::size_t n) {
    while (n > 0) {
      if (full()) {
        static constexpr std::array<std::byte, unformattedBlockSize> zeros{};
        const std::size_t m = std::min(n, zeros.size());
        if (const auto failure = out.put(zeros.data(), m); failure != ErrorCondition::none) return failure;
        n -= m;
        continue;
      }
      const std::size_t m = std::min(n, remaining());
      if (const auto failure = out.put(current() , m); failure != ErrorCondition::none) return failure;
      advance(m);
      n -= m;
    }
    return ErrorCondition::none;
  }

  // Copies the next n content bytes to out, zeros once the items are used up.
  void copyTo(std::byte* out, std::size_t n) {
    if (!full() && n <= remaining()) {  // the usual case: the block lies within one item
      std::memcpy(out, current(), n);
      advance(n);
      return;
    }
    while (n > 0 && !full()) {
      const std::size_t m = std::min(n, remaining());
      std::memcpy(out, current(), m);
      advance(m);
      out += m;
      n -= m;
    }
    if (n > 0) std::memset(out, 0, n);
  }

  // Fills the items from the n bytes at in, dropping whatever does not fit.
  void copyFrom(const std::byte* in, std::size_t n) {
    while (n > 0 && !full()) {
      const std::size_t m = std::min(n, remaining());
      std::memcpy(current(), in, m);
      advance(m);
      in += m;
      n -= m;
    }
  }

  // Fills the items from n bytes of in, dropping whatever does not fit.
  ErrorCondition takeFrom(RecordSource& in, std::size_t n) {
    while (n > 0 && !full()) {
      const std::size_t m = std::min(n, remaining());
      if (const auto failure = in.take(current(), m); failure != ErrorCondition::none) return failure;
      advance(m);
      n -= m;
    }
    return n > 0 ? in.take(nullptr, n) : ErrorCondition::none;
  }

 private:
  std::byte* current() const { return static_cast<std::byte*>(items_[index_].start) + offset_; }
  std::size_t remaining() const { return items_[index_].length - offset_; }
  void advance(std::size_t m) {
    offset_ += m;
    if (offset_ == items_[index_].length) {
      ++index_;
      offset_ = 0;
      skipEmpty();
    }
  }
  void skipEmpty() {
    while (index_ < items_.size() && items_[index_].length == 0) ++index_;
  }

  std::span<const TransferItem> items_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

ErrorCondition putByte(RecordSink& out, std::byte b) { return out.put(&b, 1); }

ErrorCondition putLeadByteIfPending(RecordSink& out, bool& leadBytePending) {
  if (!leadBytePending) return ErrorCondition::none;
  leadBytePending = false;
  return putByte(out, unformattedLeadByte);
}

}  // namespace

ErrorCondition writeUnformattedRecord(RecordSink& out, std::span<const TransferItem> items, std::size_t total,
                                      bool& leadBytePending) {
  if (const auto failure = putLeadByteIfPending(out, leadBytePending); failure != ErrorCondition::none) return failure;
  ItemBytes content(items);
  std::size_t remaining = total;
  // Blocks are framed in place in the sink's buffer while they fit in it; the block that would
  // reach past its end is put piece by piece, and the buffer written out on the way.
  std::span<std::byte> free = out.space();
  std::size_t filled = 0;
  for (;;) {
    const bool last = remaining <= unformattedBlockSize;
    const std::size_t count = last ? remaining : unformattedBlockSize;
    const std::byte length = last ? static_cast<std::byte>(count) : continuedBlockLength;
    if (count + 2 <= free.size() - filled) {
      std::byte* place = free.data() + filled;
      place[0] = length;
      content.copyTo(place + 1, count);
      place[count + 1] = length;
      filled += count + 2;
    } else {
      ErrorCondition failure = out.commit(filled);
      if (failure == ErrorCondition::none) failure = putByte(out, length);
      if (failure == ErrorCondition::none) failure = content.putTo(out, count);
      if (failure == ErrorCondition::none) failure = putByte(out, length);
      if (failure != ErrorCondition::none) return failure;
      free = out.space();
      filled = 0;
    }
    if (last) return out.commit(filled);
    remaining -= count;
  }
}

ErrorCondition finishUnformattedFile(RecordSink& out, bool& leadBytePending) {
  if (const auto failure = putLeadByteIfPending(out, leadBytePending); failure != ErrorCondition::none) return failure;
  return putByte(out, unformattedEndMarker);
}

ErrorCondition readUnformattedRecord(RecordSource& in, std::span<const TransferItem> items, bool& leadBytePending,
                                     std::uint64_t* recordBytes) {
  std::uint64_t counted = 0;
  if (recordBytes == nullptr) recordBytes = &counted;
  *recordBytes = 0;
  std::byte b{};
  if (leadBytePending) {
    if (const auto failure = in.take(&b, 1); failure != ErrorCondition::none) return failure;
    leadBytePending = false;
    if (b != unformattedLeadByte) return ErrorCondition::notUnformattedLayout;
  }
  ItemBytes filler(items);
  for (;;) {
    // A whole block already read ahead is checked and copied in place.
    if (const std::span<const std::byte> block = in.ahead(); block.size() >= unformattedBlockSize + 2) {
      const std::byte length = block[0];
      if (length < unformattedEndMarker) {
        const bool last = length != continuedBlockLength;
        const std::size_t count = last ? static_cast<std::size_t>(length) : unformattedBlockSize;
        filler.copyFrom(block.data() + 1, count);
        *recordBytes += count;
        in.skip(count + 2);
        if (block[count + 1] != length) return ErrorCondition::notUnformattedLayout;
        if (last) return filler.full() ? ErrorCondition::none : ErrorCondition::recordTooShort;
        continue;
      }
    }
    std::byte length{};
    if (const auto failure = in.take(&length, 1); failure != ErrorCondition::none) return failure;
    if (length == unformattedEndMarker) return ErrorCondition::endOfFile;
    // 0x83 to 0xFF are never written: a file holding one is malformed.
    if (length > unformattedEndMarker) return ErrorCondition::notUnformattedLayout;
    const bool last = length != continuedBlockLength;
    const std::size_t count = last ? static_cast<std::size_t>(length) : unformattedBlockSize;
    if (const auto failure = filler.takeFrom(in, count); failure != ErrorCondition::none) return failure;
    *recordBytes += count;
    if (const auto failure = in.take(&b, 1); failure != ErrorCondition::none) return failure;
    if (b != length) return ErrorCondition::notUnformattedLayout;
    if (last) return filler.full() ? ErrorCondition::none : ErrorCondition::recordTooShort;
  }
}

}  // namespace kelbar
