// Raw DEFLATE streams (stored, fixed and dynamic Huffman blocks), as zip archives hold their
// entries, unpacked into memory the caller owns: the page's core unpacks an archive's entries into
// one buffer it keeps, so that reading an archive leaves nothing behind for the browser to collect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelbar {

enum class InflateStatus {
  done,             // the last block ended with the input's last byte
  truncated,        // the input ends before the last block does
  badBlockType,     // a block of type 3, which does not exist
  badStoredLength,  // a stored block whose length and its complement disagree
  badCodeLengths,   // a dynamic block's code lengths make no usable code
  badCode,          // a code that the block's codes do not hold (fixed symbols 286, 287 or distances 30, 31)
  distanceTooFar,   // a match reaching back before the first byte
  outputTooLong,    // more bytes than the output can take
  trailingBytes,    // bytes after the last block
};

struct InflateResult {
  InflateStatus status;
  std::size_t size;  // bytes written to the output, also when it failed
};

// Unpacks the raw DEFLATE stream `in` into `out`, never writing past its end nor reading past the
// input's: a stream that would is a failure, like any malformed one.
InflateResult inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// The status in a few words, for test failures and logs.
std::string_view inflateStatusName(InflateStatus status);

}  // namespace kelbar
