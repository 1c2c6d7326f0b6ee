// A unit's transfer buffer seen as a byte source and sink over the file system.
#pragma once

#include "units/file_system.h"
#include "units/record_io.h"

namespace kelbar {

class UnitStream final : public RecordSource, public RecordSink {
 public:
  UnitStream(FileSystem& fileSystem, Unit& unit) : fs_(fileSystem), unit_(unit) {}

  // Reading refills the whole buffer at once (or takes as many of the file system's own bytes); a
  // refill that finds no byte is the end of the file.
  ErrorCondition take(std::byte* destination, std::size_t n) override;
  std::span<const std::byte> ahead() override;
  void skip(std::size_t n) override;
  // Writing reaches the file only when the buffer is full, and at flush.
  ErrorCondition put(const std::byte* bytes, std::size_t n) override;
  std::span<std::byte> space() override;
  // Writes out the buffer when the bytes committed fill it.
  ErrorCondition commit(std::size_t n) override;
  // Writes out the buffered bytes. The buffer is emptied as the write begins, so the bytes of a
  // failed write are dropped and never written again.
  ErrorCondition flush();
  // The next bytes of the file read ahead, once those ahead are used up: lent by the file system,
  // or read into the buffer; endOfFile when there are none.
  ErrorCondition refill();

 private:
  FileSystem& fs_;
  Unit& unit_;
};

}  // namespace kelbar
