// The line kelbar-inspect adds for a name that kelbar takes for a device: kelbar-inspect reads the
// file of that name, kelbar would read the device.
#pragma once

#include <optional>
#include <string>

namespace kelbar {

// For a name as given on the command line, when kelbar would read a device by it: when its OPEN
// takes the name for one of its own ("kelbar reads AUX as the serial port; name it ./aux.wth"),
// and on Windows also when the system opens the name kelbar hands it as a device, which it does in
// every folder and with any extension (COM9.wth, aux.tar.wth, sub\aux.wth). inspectedDevice:
// kelbar-inspect handed the name over as it stands (Windows), so it read what kelbar reads. Where
// the system itself takes the name for a device, no other name in that folder reaches a file, and
// the line says so instead of naming one. Names in it are shown escaped.
std::optional<std::string> deviceNote(const std::string& name, bool inspectedDevice);

}  // namespace kelbar
