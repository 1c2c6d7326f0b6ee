// File names as units see them: the device a name denotes, and the last component and full path
// name that OPEN's same-file test compares (that test is the unit table's, in open_unit.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelbar {

enum class DeviceStream { standardOutput, standardError, path };
enum class DeviceRole { console, standardError, nullDevice, printer, serialPort };

struct Device {
  std::string_view name;  // as listed: CON, NUL, LPT2, ...
  DeviceStream stream;
  const char* path;  // the system's device, for DeviceStream::path
  DeviceRole role;
};

// The device a name denotes, apart from any extension after its last '.', letter case ignored.
// A name with a folder in it ("./aux.wth", "archive/nul.wth") denotes none.
std::optional<Device> deviceNamed(std::string_view name);

// The last path component (after the last separator of the system: '/', and on Windows also '\\'
// and the colon of a drive).
std::string_view lastComponent(std::string_view name);

// The absolute path with "." and ".." and repeated slashes resolved by name; empty when the name
// is relative and no current directory is known.
std::string fullPathName(std::string_view name, std::string_view currentDirectory);

}  // namespace kelbar
