// The names Windows takes for its devices in every folder: a file of such a name can be made (and
// kelbar-batch makes it, through a path that reaches the file), but cmd, QEB-2 and every other
// Windows program that opens it by its name reach the device instead.
#pragma once

#include <optional>
#include <string_view>

namespace kelbar {

// Whether Windows takes the last name of a path for a device: AUX, CON, NUL, PRN, COM1 to COM9 and
// LPT1 to LPT9 (also with the superscript digits ¹ ² ³, which Windows counts as digits there), in
// any letter case, followed by anything after a '.' or ':' (aux.wth, nul.tar.gz, com1:) and by
// blanks, which Windows strips from the end of the name before it looks ("aux .wth", "aux. ").
bool windowsDeviceName(std::string_view name);

// The device itself, as the name spells it ("Com9" of "sub\\Com9 .tar.wth"), when Windows takes the
// last name of the path for one.
std::optional<std::string_view> windowsDeviceOf(std::string_view name);

}  // namespace kelbar
