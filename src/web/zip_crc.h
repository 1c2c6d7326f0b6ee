// The CRC-32 that zip archives give each entry (polynomial 0xEDB88320), for the page's archives.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbar {

std::uint32_t crc32(std::string_view bytes);

}  // namespace kelbar
