// The names Windows takes for devices: the reserved names in any case, with any extension and the
// blanks and dots Windows strips; near names that are ordinary files.
#include <gtest/gtest.h>

#include "command_line/windows_device_name.h"

namespace kelbar {
namespace {

TEST(WindowsDeviceName, ReservedNamesAndTheirNeighbours) {
  struct Row {
    const char* name;
    bool device;
  };
  const Row rows[] = {
      {"aux.wth", true},       {"CON.WTH", true},          {"Nul.Wth", true},        {"prn", true},
      {"com1.wth", true},      {"COM9.wth", true},         {"lpt1.Wth", true},       {"Lpt9", true},
      {"nul.tar.gz", true},    {"aux.", true},             {"aux ", true},           {"aux .wth", true},
      {"con. .", true},        {"com1:", true},            {"com\xC2\xB9.wth", true}, {"LPT\xC2\xB3.wth", true},
      {"out/sub/aux.wth", true}, {"out\\prn.wth", true},   {"C:aux.wth", true},      {"D:sub\\Com9 .wth", true},
      {"C:auxiliary", false},  {"sub\\d:aux", false},
      {"aux/x.wth", false},    {"com0.wth", false},        {"lpt10.wth", false},     {"com.wth", false},
      {"auxx.wth", false},     {" aux.wth", false},        {"_con.wth", false},      {".aux.wth", false},
      {"com\xC2\xB4.wth", false}, {"conin$.wth", false},   {"a.wth", false},         {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(windowsDeviceName(row.name), row.device) << '"' << row.name << '"';
}

}  // namespace
}  // namespace kelbar
