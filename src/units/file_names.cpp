// Names as the units take them: devices found in one table (letter case ignored, in ASCII only),
// last components, and full path names formed from the current directory.
#include "units/file_names.h"

#include <array>
#include <vector>

#include "frame/ascii_text.h"
#include "frame/platform.h"

namespace kelbar {
namespace {

// Device names always denote the device node, never an ordinary file of that name.
constexpr std::array<Device, 12> devices{{
    {"CON", DeviceStream::standardOutput, nullptr, DeviceRole::console},
    {"USER", DeviceStream::standardOutput, nullptr, DeviceRole::console},
    {"ERR", DeviceStream::standardError, nullptr, DeviceRole::standardError},
    {"NUL", DeviceStream::path, platform::nullDevice, DeviceRole::nullDevice},
    {"PRN", DeviceStream::path, platform::printerDevices[0], DeviceRole::printer},
    {"LPT1", DeviceStream::path, platform::printerDevices[0], DeviceRole::printer},
    {"LPT2", DeviceStream::path, platform::printerDevices[1], DeviceRole::printer},
    {"LPT3", DeviceStream::path, platform::printerDevices[2], DeviceRole::printer},
    {"LPT4", DeviceStream::path, platform::printerDevices[3], DeviceRole::printer},
    {"COM1", DeviceStream::path, platform::serialDevice, DeviceRole::serialPort},
    {"AUX", DeviceStream::path, platform::serialDevice, DeviceRole::serialPort},
    {"LINE", DeviceStream::path, platform::serialDevice, DeviceRole::serialPort},
}};

}  // namespace

std::optional<Device> deviceNamed(std::string_view name) {
  if (name.find_first_of(platform::pathSeparators) != std::string_view::npos) return std::nullopt;
  // Cuts at the last dot, so "con.wth" is compared as "con" and "nul.tar.gz" as "nul.tar", which
  // matches no device. Without a dot, rfind gives npos and substr keeps the whole name.
  const std::string_view base = name.substr(0, name.rfind('.'));
  // A name such as ".wth" has nothing before its dot and denotes no device.
  if (base.empty()) return std::nullopt;
  for (const Device& device : devices)
    if (equalIgnoringCase(base, device.name)) return device;
  return std::nullopt;
}

std::string_view lastComponent(std::string_view name) {
  const auto slash = name.find_last_of(platform::pathSeparators);
  // A name that ends in a separator gives an empty component.
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string fullPathName(std::string_view name, std::string_view currentDirectory) {
  std::string joined;
  if (!name.starts_with('/')) {
    if (currentDirectory.empty()) return {};
    // A directory that already ends in a slash, such as "/", gives a double slash here; the loop
    // below drops the empty part.
    joined.assign(currentDirectory).push_back('/');
  }
  joined.append(name);
  // The parts are views into joined, which must stay alive and unchanged until full is built.
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." has nothing to remove and is ignored: "/../a" gives "/a". Going by name,
      // "/a/link/../b" gives "/a/b" even when link is a symbolic link to elsewhere.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (const auto part : parts) full.append("/").append(part);
  // No parts left, as from "/a/..", means the root itself, so an empty result stays reserved for a
  // path that cannot be formed.
  return full.empty() ? "/" : full;
}

}  // namespace kelbar
