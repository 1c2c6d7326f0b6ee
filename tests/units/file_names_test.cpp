// File name rules: device names, full path names.
#include "units/file_names.h"

#include <gtest/gtest.h>

#include "frame/platform.h"

namespace kelbar {
namespace {

// Checks the name rules that need no file system: which names mean a device, and how a name and a
// current directory combine into a full path. Both work on text alone, so the paths need not
// exist.
TEST(FileNames, DeviceNamesIgnoreCaseAndExtension) {
  struct Row {
    const char* name;
    const char* device;  // null: not a device
  };
  const Row rows[] = {{"CON", "CON"},     {"con.wth", "CON"}, {"User", "USER"},  {"nul", "NUL"},
                      {"NUL.TXT", "NUL"}, {"lpt2", "LPT2"},   {"COM1.x.y", nullptr}, {"dir/CON", nullptr},
                      {"CONS", nullptr},  {".con", nullptr},  {"aux.", "AUX"},   {"LPT5", nullptr},
                      {"aux.d/file", nullptr}, {"./aux.wth", nullptr}};
  for (const Row& row : rows) {
    const auto device = deviceNamed(row.name);
    if (row.device == nullptr) {
      EXPECT_FALSE(device) << row.name;
    } else {
      // Stops the test here, because the next line dereferences the result.
      ASSERT_TRUE(device) << row.name;
      EXPECT_EQ(device->name, row.device);
    }
  }
  // The array counts from zero, so LPT2 is entry 1.
  EXPECT_STREQ(deviceNamed("LPT2")->path, platform::printerDevices[1]);
  EXPECT_STREQ(deviceNamed("line")->path, platform::serialDevice);
  EXPECT_EQ(deviceNamed("ERR")->stream, DeviceStream::standardError);
  EXPECT_EQ(deviceNamed("AUX")->role, DeviceRole::serialPort);
  EXPECT_EQ(deviceNamed("prn")->role, DeviceRole::printer);
}

TEST(FileNames, FullPathNames) {
  EXPECT_EQ(fullPathName("IN.WTH", "/home/u"), "/home/u/IN.WTH");
  EXPECT_EQ(fullPathName("./IN.WTH", "/home/u"), "/home/u/IN.WTH");
  EXPECT_EQ(fullPathName("../u/IN.WTH", "/home/u"), "/home/u/IN.WTH");
  EXPECT_EQ(fullPathName("/a//b/./c/../d", "/ignored"), "/a/b/d");
  // A parent step at the root stays at the root.
  EXPECT_EQ(fullPathName("/../x", ""), "/x");
  // Without a current directory a relative name has no full path, and the empty result says so.
  EXPECT_EQ(fullPathName("x", ""), "");
  EXPECT_EQ(lastComponent("/a/b/IN.WTH"), "IN.WTH");
  EXPECT_EQ(lastComponent("IN.WTH"), "IN.WTH");
}

}  // namespace
}  // namespace kelbar
