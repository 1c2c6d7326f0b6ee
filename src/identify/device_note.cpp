// Device names in kelbar-inspect's reports.
#include "identify/device_note.h"

#include "command_line/shown_name.h"
#include "frame/ascii_text.h"
#include "frame/platform.h"
#include "units/file_names.h"

namespace kelbar {
namespace {

std::string_view roleWords(DeviceRole role) {
  switch (role) {
    case DeviceRole::console: return "the console (standard output)";
    case DeviceRole::standardError: return "standard error";
    case DeviceRole::nullDevice: return "the null device";
    case DeviceRole::printer: return "the printer";
    case DeviceRole::serialPort: return "the serial port";
  }
  return {};
}

// Windows forms the full path of a name it reserves for a device as \\.\NAME, in its device
// namespace; no other system forms such a path.
bool systemTakesForDevice(FileSystem& system, const std::string& name) {
  return system.fullPathName(name).starts_with("\\\\.\\");
}

}  // namespace

std::optional<std::string> deviceNote(FileSystem& system, const std::string& name, bool inspectedDevice) {
  // The decision of kelbar's OPEN, which takes the name without the blanks around it.
  const std::optional<Device> device = deviceNamed(trimBlanks(name));
  if (!device) return std::nullopt;
  std::string note = "kelbar reads " + std::string(device->name) + " as " + std::string(roleWords(device->role));
  if (inspectedDevice) note += ", and so did kelbar-inspect";
  if (systemTakesForDevice(system, name)) return note + ": Windows takes the name for a device in every folder";
  // A name with a folder in it is never a device; the system's own separator names this folder.
  const std::string here = std::string(".") + platform::pathSeparators[0];
  return note + "; name it " + shownName(here + name);
}

}  // namespace kelbar
