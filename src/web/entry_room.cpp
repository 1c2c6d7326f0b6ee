// An archive's entry in the core's memory: copied in, unpacked, kept until the next one.
#include "web/entry_room.h"

namespace kelbar {

std::uint8_t* Room::reserve(std::size_t size) {
  if (size > capacity_ || !bytes_) {
    bytes_.reset();  // the old buffer goes first, so that the two are never held at once
    bytes_.reset(new std::uint8_t[size ? size : 1]);
    capacity_ = size;
  }
  return bytes_.get();
}

std::uint8_t* EntryRoom::packedRoom(std::size_t packedSize, std::size_t limit) {
  bytes_ = {};
  packedSize_ = 0;
  if (packedSize > limit) return nullptr;
  packedSize_ = packedSize;
  return packed_.reserve(packedSize);
}

InflateStatus EntryRoom::unpack(int method, std::size_t size, std::size_t limit) {
  bytes_ = {};
  const std::span<const std::uint8_t> packed(packed_.data(), packedSize_);
  if (size > limit) return InflateStatus::outputTooLong;
  if (method == 0) {
    if (packed.size() != size) return packed.size() > size ? InflateStatus::outputTooLong : InflateStatus::truncated;
    bytes_ = packed;
    return InflateStatus::done;
  }
  if (method != 8) return InflateStatus::badBlockType;
  const std::span<std::uint8_t> out(unpacked_.reserve(size), size);
  const InflateResult r = inflate(packed, out);
  if (r.status != InflateStatus::done) return r.status;
  if (r.size != size) return InflateStatus::truncated;  // shorter than it says
  bytes_ = out;
  return InflateStatus::done;
}

}  // namespace kelbar
