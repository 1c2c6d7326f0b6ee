// One weather record: 6200 bytes, read as 1550 little-endian four-byte words numbered from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/bits.h"

namespace kelbar {

inline constexpr std::size_t weatherRecordSize = 6200;
inline constexpr int weatherRecordsPerFile = 24;

struct WeatherRecord {
  std::array<std::byte, weatherRecordSize> bytes{};

  // k runs from 1 to 1550 and is not checked: word 1 takes bytes 0 to 3, word 1550 bytes 6196 to
  // 6199.
  std::int32_t word(int k) const {
    const std::size_t at = 4 * static_cast<std::size_t>(k - 1);
    std::uint32_t value = 0;
    // Shifts give the same value on any host: bytes 01 02 00 00 make 513.
    for (std::size_t i = 0; i < 4; ++i) value |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
  }
  float realWord(int k) const { return bitsAs<float>(word(k)); }
};

}  // namespace kelbar
