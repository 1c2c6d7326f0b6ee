// The program's argument vector, fixed when its run is made, and blank-padded fetches of its entries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelbar {

// The vector the way the system hands it over (main's own vector, or the command line), for the
// run that main makes; argc and argv are main's.
std::vector<std::string> systemArgumentVector(int argc, const char* const* argv);

// The fetches read the current run's vector (frame/run.h).
// Number of entries, entry 0 included; at least 1.
std::int32_t argumentCount();

// Copies entry n into field, blank-padded or cut to the field's length; status gets the entry's
// full length (capped at 32767 so that a huge entry never reads as "missing"), or -1 when the entry
// does not exist, in which case the field is left exactly as it was.
void getArgument(std::int16_t n, std::span<char> field, std::int16_t& status);

// As getArgument, but the field takes the whole entry, however long: file names are never cut.
void getArgument(std::int16_t n, std::string& field, std::int16_t& status);

// Entry n as it stands, for readers that walk the vector by index (the blank-name rule of OPEN).
std::optional<std::string_view> argumentEntry(std::int32_t n);

}  // namespace kelbar
