// The line kelbar-inspect adds when kelbar would read a device by the name: kelbar's own names of
// devices on every system, and on Windows also the names the system opens as its devices in any
// folder and with any extension, which kelbar hands over as a file's.
#include "identify/device_note.h"

#include <gtest/gtest.h>

#include "frame/platform.h"

namespace kelbar {
namespace {

TEST(DeviceNote, SaysWhatKelbarWouldReadOnThisSystem) {
  struct Row {
    const char* name;
    bool inspectedDevice;
    const char* linuxNote;    // nullptr: no note
    const char* windowsNote;  // nullptr: no note
  };
  const Row rows[] = {
      // kelbar's own device names: bare, with any extension after the last '.'.
      {"lpt1", false, "kelbar reads LPT1 as the printer; name it ./lpt1",
       "kelbar reads LPT1 as the printer: Windows takes the name for a device in every folder"},
      {"nul.txt", false, "kelbar reads NUL as the null device; name it ./nul.txt",
       "kelbar reads NUL as the null device: Windows takes the name for a device in every folder"},
      {"con.wth", true, "kelbar reads CON as the console (standard output), and so did kelbar-inspect; name it ./con.wth",
       "kelbar reads CON as the console (standard output), and so did kelbar-inspect: Windows takes the name for a "
       "device in every folder"},
      {"err.wth", false, "kelbar reads ERR as standard error; name it ./err.wth",
       "kelbar reads ERR as standard error; name it .\\err.wth"},
      {"Line", false, "kelbar reads LINE as the serial port; name it ./Line",
       "kelbar reads LINE as the serial port; name it .\\Line"},
      {"  com1.wth ", false, "kelbar reads COM1 as the serial port; name it ./  com1.wth ",
       "kelbar reads COM1 as the serial port: Windows takes the name for a device in every folder"},
      // Names kelbar hands to the system as files', which Windows opens as its devices.
      {"aux.tar.wth", false, nullptr,
       "kelbar reads AUX as the serial port: Windows takes the name for a device in every folder"},
      {"COM9.wth", false, nullptr,
       "kelbar reads COM9 as the serial port: Windows takes the name for a device in every folder"},
      {"com\xC2\xB9.wth", true, nullptr,
       "kelbar reads COM\xC2\xB9 as the serial port, and so did kelbar-inspect: Windows takes the name for a device "
       "in every folder"},
      {"sub\\aux.wth", false, nullptr,
       "kelbar reads AUX as the serial port: Windows takes the name for a device in every folder"},
      {"sub/Nul.wth", false, nullptr,
       "kelbar reads NUL as the null device: Windows takes the name for a device in every folder"},
      {"C:prn.wth", false, nullptr,
       "kelbar reads PRN as the printer: Windows takes the name for a device in every folder"},
      {"Lpt5.old.wth", false, nullptr,
       "kelbar reads LPT5 as the printer: Windows takes the name for a device in every folder"},
      {"con.tar.wth", false, nullptr,
       "kelbar reads CON as the console's keyboard: Windows takes the name for a device in every folder"},
      {"aux .wth", false, nullptr,
       "kelbar reads AUX as the serial port: Windows takes the name for a device in every folder"},
      // Neighbours that are files for kelbar and for every system.
      {"auxiliary.wth", false, nullptr, nullptr},
      {"com0.wth", false, nullptr, nullptr},
      {"lpt10.wth", false, nullptr, nullptr},
      {"aux\\x.wth", false, nullptr, nullptr},
      {"sub\\err.wth", false, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    const char* expected = platform::devicesInEveryFolder ? row.windowsNote : row.linuxNote;
    const std::optional<std::string> note = deviceNote(row.name, row.inspectedDevice);
    if (expected == nullptr)
      EXPECT_EQ(note, std::nullopt) << '"' << row.name << '"';
    else
      EXPECT_EQ(note, std::optional<std::string>(expected)) << '"' << row.name << '"';
  }
}

}  // namespace
}  // namespace kelbar
