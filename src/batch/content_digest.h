// A digest of a file's bytes, to tell whether a file read again a moment later holds what was read
// the first time without keeping the first bytes: two 64-bit sums of different mixes over the
// bytes, and their count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbar::batch {

struct ContentDigest {
  std::uint64_t size = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const ContentDigest&) const = default;
};

ContentDigest contentDigest(std::span<const std::byte> bytes);

}  // namespace kelbar::batch
