// The names Windows reserves for devices.
#include "command_line/windows_device_name.h"

#include <array>

#include "frame/ascii_text.h"

namespace kelbar {

std::optional<std::string_view> windowsDeviceOf(std::string_view name) {
  // Only the last name counts: a folder of the path is never a device,
  // nor the drive of a name relative to that drive's current folder (C:aux.wth).
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // What follows the first '.' or ':' is ignored, then the blanks at the end of what is left.
  name = name.substr(0, name.find_first_of(".:"));
  while (name.ends_with(' ')) name.remove_suffix(1);
  for (const std::string_view device : {"AUX", "CON", "NUL", "PRN"})
    if (equalIgnoringCase(name, device)) return name;
  if (name.size() < 4 || !(equalIgnoringCase(name.substr(0, 3), "COM") || equalIgnoringCase(name.substr(0, 3), "LPT")))
    return std::nullopt;
  const std::string_view number = name.substr(3);
  // ¹ ² ³ in UTF-8.
  constexpr std::array<std::string_view, 3> superscripts{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9' ? std::optional(name) : std::nullopt;
  for (const std::string_view s : superscripts)
    if (number == s) return name;
  return std::nullopt;
}

bool windowsDeviceName(std::string_view name) { return windowsDeviceOf(name).has_value(); }

}  // namespace kelbar
