// Device names in kelbar-inspect's reports.
#include "identify/device_note.h"

#include "command_line/shown_name.h"
#include "command_line/windows_device_name.h"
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

// What a device that Windows takes by its own rule is to a program that reads it.
std::string_view windowsRoleWords(std::string_view device) {
  const std::string_view kind = device.substr(0, 3);
  if (equalIgnoringCase(kind, "CON")) return "the console's keyboard";
  if (equalIgnoringCase(kind, "NUL")) return "the null device";
  if (equalIgnoringCase(kind, "PRN") || equalIgnoringCase(kind, "LPT")) return "the printer";
  return "the serial port";  // AUX, COM1 to COM9
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

constexpr std::string_view everyFolder = ": Windows takes the name for a device in every folder";

}  // namespace

std::optional<std::string> deviceNote(const std::string& name, bool inspectedDevice) {
  // The decision of kelbar's OPEN, which takes the name without the blanks around it.
  const std::string_view trimmed = trimBlanks(name);
  const std::optional<Device> device = deviceNamed(trimmed);
  const std::optional<std::string_view> systemDevice =
      platform::devicesInEveryFolder ? windowsDeviceOf(trimmed) : std::nullopt;
  const auto withInspect = [&](std::string note) {
    return inspectedDevice ? note + ", and so did kelbar-inspect" : note;
  };
  if (!device) {
    // A name kelbar hands to the system as a file's, which the system opens as its device.
    if (!systemDevice) return std::nullopt;
    return withInspect("kelbar reads " + upperAscii(*systemDevice) + " as " + std::string(windowsRoleWords(*systemDevice))) +
           std::string(everyFolder);
  }
  const std::string note =
      withInspect("kelbar reads " + std::string(device->name) + " as " + std::string(roleWords(device->role)));
  if (systemDevice) return note + std::string(everyFolder);
  // A name with a folder in it is never a device; the system's own separator names this folder.
  const std::string here = std::string(".") + platform::pathSeparators[0];
  return note + "; name it " + shownName(here + name);
}

}  // namespace kelbar
