// One file unit: a numbered connection to a file, its form, its buffer and its states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelbar {

enum class UnitForm { BINARY, UNFORMATTED };
enum class UnitStatus { OLD, NEW };
enum class Access { readWrite, readOnly, writeOnly };

// One contiguous byte range of the caller's memory, moved raw by a READ or WRITE.
struct TransferItem {
  void* start;
  std::size_t length;
};

template <typename T>
TransferItem transferItem(T& object) {
  return {static_cast<void*>(&object), sizeof object};
}

// The run asks for 32000 bytes; sizes are rounded up to a multiple of 512.
inline constexpr std::size_t transferBufferSize = 32256;

struct Unit {
  std::int16_t number = 0;
  std::string name;  // as opened: trimmed, never cut
  UnitForm form = UnitForm::BINARY;
  Access access = Access::readWrite;
  int fd = -1;
  bool ownsFd = true;         // false for the standard streams, which closing leaves open
  bool mayShareFile = false;  // the console and NUL: other units may be connected to the same file
  bool device = false;        // opened by a device name: a stream that may have no start to go back to
  std::unique_ptr<std::byte[]> transferBuffer;
  std::size_t fill = 0;      // bytes in the buffer: read ahead, or waiting to be written
  // Where the bytes read ahead are: the transfer buffer, or the file's own bytes, lent by a file
  // system that holds them.
  const std::byte* readAhead = nullptr;
  std::size_t position = 0;  // next unread byte while reading
  bool leadBytePending = false;
  bool writingState = false;
  bool atEndState = false;
  std::uint64_t lastRecordBytes = 0;  // UNFORMATTED: the content length of the record read last
};

}  // namespace kelbar
