// Fuzzes the unformatted sequential reader over arbitrary bytes, and the writer and reader
// together: whatever record the writer frames, the reader gives back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "units/unformatted_framing.h"

namespace {

using namespace kelbar;

class Source final : public RecordSource {
 public:
  Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ErrorCondition take(std::byte* destination, std::size_t n) override {
    for (; n > 0; --n) {
      if (at_ == size_) return ErrorCondition::endOfFile;
      if (destination != nullptr) *destination++ = static_cast<std::byte>(data_[at_]);
      ++at_;
    }
    return ErrorCondition::none;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

class Sink final : public RecordSink {
 public:
  ErrorCondition put(const std::byte* bytes, std::size_t n) override {
    data.insert(data.end(), bytes, bytes + n);
    return ErrorCondition::none;
  }
  std::vector<std::byte> data;
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the sizes of two items; the rest is the file.
  std::vector<std::byte> first(data[0] * 32u), second(data[1]);
  const TransferItem items[] = {{first.data(), first.size()}, {second.data(), second.size()}};
  Source source(data + 2, size - 2);
  bool lead = true;
  for (int record = 0; record < 1000; ++record) {
    const ErrorCondition result = readUnformattedRecord(source, items, lead);
    check(result == ErrorCondition::none || result == ErrorCondition::endOfFile ||
          result == ErrorCondition::notUnformattedLayout || result == ErrorCondition::recordTooShort);
    if (result != ErrorCondition::none) break;
  }

  // Round trip: the rest of the input as one record, cut into two items at a chosen point.
  const std::size_t length = size - 2;
  const std::size_t cut = length == 0 ? 0 : data[0] % (length + 1);
  const TransferItem parts[] = {{const_cast<std::uint8_t*>(data + 2), cut},
                                {const_cast<std::uint8_t*>(data + 2 + cut), length - cut}};
  Sink sink;
  lead = true;
  check(writeUnformattedRecord(sink, parts, length, lead) == ErrorCondition::none);
  check(finishUnformattedFile(sink, lead) == ErrorCondition::none);
  const std::size_t blocks = length == 0 ? 1 : (length + 127) / 128;
  check(sink.data.size() == 1 + length + 2 * blocks + 1);
  std::vector<std::byte> back(length);
  const TransferItem whole[] = {{back.data(), back.size()}};
  Source written(reinterpret_cast<const std::uint8_t*>(sink.data.data()), sink.data.size());
  lead = true;
  check(readUnformattedRecord(written, whole, lead) == ErrorCondition::none);
  check(length == 0 || std::memcmp(back.data(), data + 2, length) == 0);
  check(readUnformattedRecord(written, whole, lead) == ErrorCondition::endOfFile);
  return 0;
}
