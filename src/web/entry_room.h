// The memory an archive's entries are unpacked in, one after another: the stored bytes copied in
// once, then unpacked into a buffer that is kept for the next entry, so that reading a whole archive
// allocates only as much as its largest entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "web/inflate.h"

namespace kelbar {

// Grows, never shrinks, and keeps no bytes it need not: nothing is cleared between entries.
class Room {
 public:
  // Room for size bytes (never none, not even for 0), the bytes held before lost once it grows.
  std::uint8_t* reserve(std::size_t size);
  std::uint8_t* data() const { return bytes_.get(); }
  std::size_t capacity() const { return capacity_; }  // the bytes data() holds

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
};

class EntryRoom {
 public:
  // Where the next entry's stored bytes go, packedSize of them; none (nullptr) for more than limit,
  // so that an entry cannot take more of the memory than any compressor would make of it.
  std::uint8_t* packedRoom(std::size_t packedSize, std::size_t limit);
  // Unpacks them by method (0 stored, 8 deflated) into `size` bytes, which must be no more than
  // limit: done, or why not. An entry that unpacks to more or fewer bytes than it says is a
  // failure, as one of another method is.
  InflateStatus unpack(int method, std::size_t size, std::size_t limit);
  // The last entry unpacked, until the next call.
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  Room packed_, unpacked_;
  std::size_t packedSize_ = 0;
  std::span<const std::uint8_t> bytes_;
};

}  // namespace kelbar
