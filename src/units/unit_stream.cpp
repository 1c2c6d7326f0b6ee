// The transfer buffer refilled from the file when a read has used it up, and written out when a
// write fills it or the unit is flushed, so that the file is read and written a buffer at a time.
#include "units/unit_stream.h"

#include <algorithm>
#include <cstring>

#include "frame/system_errors.h"

namespace kelbar {

// Moves bytes between a unit and its file, keeping all buffer state in the Unit, so that a stream
// can be made anew for each statement. Reading consumes from position up to fill and refills when
// they meet; writing appends at fill and flushes. Both directions share fill, so the caller must
// clear it when it changes from one to the other.
ErrorCondition UnitStream::take(std::byte* destination, std::size_t n) {
  while (n > 0) {
    if (unit_.position == unit_.fill)
      if (const auto failure = refill(); failure != ErrorCondition::none) return failure;
    // Taking 40000 bytes with 32256 ahead copies those, refills, and then needs 7744 more.
    const std::size_t m = std::min(n, unit_.fill - unit_.position);
    // A null destination passes over the bytes without copying them.
    if (destination != nullptr) {
      std::memcpy(destination, unit_.readAhead + unit_.position, m);
      destination += m;
    }
    unit_.position += m;
    n -= m;
  }
  return ErrorCondition::none;
}

ErrorCondition UnitStream::refill() {
  if (const auto lent = fs_.lend(unit_.fd, transferBufferSize)) {
    // An empty loan is the end of the file; no loan at all leads to the ordinary read below.
    if (lent->empty()) return ErrorCondition::endOfFile;
    unit_.readAhead = lent->data();
    unit_.position = 0;
    unit_.fill = lent->size();
    return ErrorCondition::none;
  }
  const SystemResult r = fs_.read(unit_.fd, unit_.transferBuffer.get(), transferBufferSize);
  if (!r.ok()) return readFailureCondition(r.error);
  if (r.value == 0) return ErrorCondition::endOfFile;
  // Set on each read, as an earlier refill may have left it on lent bytes.
  unit_.readAhead = unit_.transferBuffer.get();
  unit_.position = 0;
  unit_.fill = static_cast<std::size_t>(r.value);
  return ErrorCondition::none;
}

std::span<const std::byte> UnitStream::ahead() {
  if (unit_.fill == unit_.position) return {};
  return {unit_.readAhead + unit_.position, unit_.fill - unit_.position};
}

void UnitStream::skip(std::size_t n) { unit_.position += n; }

ErrorCondition UnitStream::put(const std::byte* bytes, std::size_t n) {
  while (n > 0) {
    // put and commit flush as soon as the buffer is full, so there is room here and m is at least
    // 1.
    const std::size_t m = std::min(n, transferBufferSize - unit_.fill);
    std::memcpy(unit_.transferBuffer.get() + unit_.fill, bytes, m);
    unit_.fill += m;
    bytes += m;
    n -= m;
    if (unit_.fill == transferBufferSize)
      if (const auto failure = flush(); failure != ErrorCondition::none) return failure;
  }
  return ErrorCondition::none;
}

std::span<std::byte> UnitStream::space() {
  return {unit_.transferBuffer.get() + unit_.fill, transferBufferSize - unit_.fill};
}

ErrorCondition UnitStream::commit(std::size_t n) {
  unit_.fill += n;
  return unit_.fill == transferBufferSize ? flush() : ErrorCondition::none;
}

ErrorCondition UnitStream::flush() {
  const std::size_t count = unit_.fill;
  if (count == 0) return ErrorCondition::none;
  unit_.fill = 0;
  const SystemResult r = fs_.write(unit_.fd, unit_.transferBuffer.get(), count);
  if (!r.ok()) return writeFailureCondition(r.error);
  // A short write is a failure too, though the system gave no error to pass on.
  if (static_cast<std::size_t>(r.value) < count) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
