// Texts of kelbar that the page shows outside a run: the usage message, whose lines name the QEB-2
// builds each layout serves, and the CRC-32 the page's zip archives need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelbar {

// kelbar's usage message as it prints it, each record on a line of its own ending with LF, the
// carriage-control blank at the start of each record left out.
std::string usageText();

// The CRC-32 of zip archives (polynomial 0xEDB88320).
std::uint32_t crc32(std::string_view bytes);

}  // namespace kelbar
