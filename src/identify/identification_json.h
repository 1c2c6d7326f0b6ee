// The JSON object that kelbar-inspect --json prints for one file, on a line of its own: what the
// text report says, with numbers as numbers and keys a script can rely on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "identify/identification.h"

namespace kelbar {

// What kelbar-inspect knows of one file: the name as given, its identification (when it could be
// read: problem unset), the reason it could not (the words kelbar-inspect writes on standard
// error) and the device line of a name kelbar takes for a device.
struct JsonFacts {
  std::string_view given;
  const Identification* identification = nullptr;  // null when nothing was read
  std::optional<std::string> problem;
  std::optional<std::string> deviceNote;
};

// One object, without a line end. Every key is there on every line, in the same order; a key that
// does not apply is null (name_bytes when the name as shown is its bytes; an empty list for
// long_records).
std::string identificationJson(const JsonFacts& facts);

// A value as a JSON number: the fewest significant digits that read back as the same float; null
// for an infinity or a NaN, which JSON has no number for.
std::string jsonNumber(float value);

}  // namespace kelbar
