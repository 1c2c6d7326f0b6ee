// The names Windows reserves for devices.
#include "command_line/windows_device_name.h"

#include <array>

#include "frame/ascii_text.h"

namespace kelbar {

bool windowsDeviceName(std::string_view name) {
  // Only the last name counts: a folder of the path is never a device.
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // What follows the first '.' or ':' is ignored, then the blanks at the end of what is left.
  name = name.substr(0, name.find_first_of(".:"));
  while (name.ends_with(' ')) name.remove_suffix(1);
  for (const std::string_view device : {"AUX", "CON", "NUL", "PRN"})
    if (equalIgnoringCase(name, device)) return true;
  if (name.size() < 4 || !(equalIgnoringCase(name.substr(0, 3), "COM") || equalIgnoringCase(name.substr(0, 3), "LPT")))
    return false;
  const std::string_view number = name.substr(3);
  // ¹ ² ³ in UTF-8.
  constexpr std::array<std::string_view, 3> superscripts{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  for (const std::string_view s : superscripts)
    if (number == s) return true;
  return false;
}

}  // namespace kelbar
