// The line kelbar-inspect adds for a name that kelbar takes for a device: kelbar-inspect reads the
// file of that name, kelbar would read the device.
#pragma once

#include <optional>
#include <string>

#include "units/file_system.h"

namespace kelbar {

// For a name as given on the command line, when kelbar's OPEN would connect it to a device:
// "kelbar reads AUX as the serial port; name it ./aux.wth". inspectedDevice: kelbar-inspect handed
// the name over as it stands (Windows), so it read what kelbar reads. Where the system itself takes
// the name for a device in every folder (Windows and AUX), no other name reaches a file, and the
// line says so instead of naming one. Names in it are shown escaped.
std::optional<std::string> deviceNote(FileSystem& system, const std::string& name, bool inspectedDevice);

}  // namespace kelbar
