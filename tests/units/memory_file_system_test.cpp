// The memory file system answers as a disk would: missing and existing files, access, positions.
#include "units/memory_file_system.h"

#include <gtest/gtest.h>

#include "frame/system_errors.h"
#include "units/fake_file_system.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

using testing::bytes;

TEST(MemoryFileSystem, FilesAndHandles) {
  MemoryFileSystem fs;
  EXPECT_EQ(fs.open("A", Access::readOnly, false).error, systemError(SystemErrorKind::notFound));
  const SystemResult created = fs.open("A", Access::writeOnly, true);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(fs.open("A", Access::readWrite, true).error, systemError(SystemErrorKind::exists));
  const int out = static_cast<int>(created.value);
  const auto data = bytes({1, 2, 3});
  EXPECT_EQ(fs.write(out, data.data(), data.size()).value, 3);
  std::byte b[4]{};
  EXPECT_EQ(fs.read(out, b, 4).error, systemError(SystemErrorKind::badHandle)) << "opened write-only";
  ASSERT_TRUE(fs.close(out).ok());
  EXPECT_EQ(fs.close(out).error, systemError(SystemErrorKind::badHandle));

  const int in = static_cast<int>(fs.open("A", Access::readOnly, false).value);
  EXPECT_EQ(fs.read(in, b, 2).value, 2);
  EXPECT_EQ(fs.read(in, b, 4).value, 1);
  EXPECT_EQ(fs.read(in, b, 4).value, 0) << "the end";
  ASSERT_TRUE(fs.rewind(in).ok());
  EXPECT_EQ(fs.read(in, b, 4).value, 3);
  EXPECT_EQ(b[2], std::byte{3});
  EXPECT_EQ(fs.write(in, data.data(), 1).error, systemError(SystemErrorKind::badHandle)) << "opened read-only";
}

// Units on it behave as on a disk: an output of the unformatted layout ends with its end marker.
TEST(MemoryFileSystem, UnitsWriteAndFinishFiles) {
  MemoryFileSystem fs;
  testing::ScriptedPrompt prompt;
  UnitTable table(fs, prompt);
  ASSERT_EQ(table.open(11, "OUT", UnitForm::UNFORMATTED, UnitStatus::NEW, true), 0);
  EXPECT_EQ(table.open(12, "OUT", UnitForm::BINARY, UnitStatus::NEW, true), 6413);
  table.closeAll();
  EXPECT_EQ(fs.files.at("OUT"), bytes({0x4B, 0x82}));
  EXPECT_EQ(table.open(11, "OUT", UnitForm::BINARY, UnitStatus::NEW, true), 6415);
}

TEST(MemoryFileSystem, WritesOverAndPastTheEnd) {
  MemoryFileSystem fs;
  fs.files["A"] = bytes({1, 2, 3});
  const int fd = static_cast<int>(fs.open("A", Access::readWrite, false).value);
  std::byte b[2]{};
  ASSERT_EQ(fs.read(fd, b, 2).value, 2);
  EXPECT_EQ(fs.write(fd, bytes({7, 8, 9}).data(), 3).value, 3);
  EXPECT_EQ(fs.files.at("A"), bytes({1, 2, 7, 8, 9}));
  ASSERT_TRUE(fs.rewind(fd).ok());
  EXPECT_EQ(fs.write(fd, bytes({5}).data(), 1).value, 1);
  EXPECT_EQ(fs.files.at("A"), bytes({5, 2, 7, 8, 9})) << "the rest stays";
}

// A handle that may read is lent the file's own bytes, as a read would give them; bytes lent stay
// as they were when the file is written, and what is lent after that is the file as written.
TEST(MemoryFileSystem, LendsItsBytesAndKeepsThemWhileTheFileIsWritten) {
  using Lent = std::vector<std::byte>;
  const auto seen = [](std::optional<std::span<const std::byte>> lent) {
    return lent ? Lent(lent->begin(), lent->end()) : Lent{};
  };
  MemoryFileSystem fs;
  fs.files["A"] = bytes({1, 2, 3, 4, 5});
  const int reader = static_cast<int>(fs.open("A", Access::readOnly, false).value);
  const auto first = fs.lend(reader, 2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data(), fs.files.at("A").data()) << "in place";
  EXPECT_EQ(seen(first), bytes({1, 2}));
  const auto rest = fs.lend(reader, 10);
  EXPECT_EQ(seen(rest), bytes({3, 4, 5}));
  const auto end = fs.lend(reader, 10);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->empty()) << "the end";

  const int writer = static_cast<int>(fs.open("A", Access::readWrite, false).value);
  EXPECT_EQ(fs.write(writer, bytes({9, 9, 9, 9, 9}).data(), 5).value, 5);
  EXPECT_EQ(seen(rest), bytes({3, 4, 5})) << "lent before the write";
  ASSERT_TRUE(fs.rewind(reader).ok());
  EXPECT_EQ(seen(fs.lend(reader, 10)), bytes({9, 9, 9, 9, 9}));

  const int writeOnly = static_cast<int>(fs.open("A", Access::writeOnly, false).value);
  EXPECT_FALSE(fs.lend(writeOnly, 1)) << "a read says why";
  EXPECT_FALSE(fs.lend(99, 1));
}

}  // namespace
}  // namespace kelbar
