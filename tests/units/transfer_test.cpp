// READ and WRITE through the transfer buffer: file system call pattern, IOSTAT values, finishing.
#include <gtest/gtest.h>

#include "units/fake_file_system.h"
#include "units/system_causes.h"
#include "frame/program_exit.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

using testing::Bytes;
using testing::bytes;
using testing::FakeFileSystem;
using testing::ScriptedPrompt;

constexpr auto B = UnitForm::BINARY;
constexpr auto U = UnitForm::UNFORMATTED;

class TransferTest : public ::testing::Test {
 protected:
  // The last argument asks for the status as a return value. The exit test at the end leaves it
  // out, and there a failed WRITE ends the program.
  int read(std::int16_t unit, std::span<const TransferItem> items) { return table.read(unit, items, true); }
  int write(std::int16_t unit, const Bytes& data) {
    // TransferItem holds a pointer to mutable bytes because READ fills through the same type.
    // WRITE takes bytes from it, so the const is cast away here.
    const TransferItem items[] = {{const_cast<std::byte*>(data.data()), data.size()}};
    return table.write(unit, items, data.size(), true);
  }
  std::vector<std::size_t> sizesOf(const std::string& kind) {
    std::vector<std::size_t> sizes;
    for (const auto& call : fs.callsOf(kind)) sizes.push_back(call.size);
    return sizes;
  }

  // The table is built from these two, so they are declared first; members are destroyed in
  // reverse order, which lets the table go while both still exist.
  FakeFileSystem fs;
  ScriptedPrompt prompt;
  UnitTable table{fs, prompt};
};

TEST_F(TransferTest, ReadingFillsTheWholeBufferAtOnce) {
  // 148992 bytes are 24 records of 4 + 6200 + 4 = 6208 bytes.
  Bytes file(148992);
  // The pattern repeats every 251 bytes, which does not divide the buffer's 32256, so a refill put
  // in the wrong place shows up in the comparison.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::byte>(i % 251);
  fs.files["IN"] = file;
  ASSERT_EQ(table.open(10, "IN", B, UnitStatus::OLD, true), 0);
  std::int32_t lead = 0;
  TransferItem first[] = {transferItem(lead)};
  ASSERT_EQ(read(10, first), 0);
  ASSERT_EQ(table.rewind(10, true), 0);
  std::byte one{};
  TransferItem firstByte[] = {{&one, 1}};
  ASSERT_EQ(read(10, firstByte), 0);
  EXPECT_EQ(one, file[0]) << "rewind starts again at the first byte";
  ASSERT_EQ(table.rewind(10, true), 0);
  Bytes body(6200), copy;
  // The items of one READ are filled in order from consecutive bytes: four, then 6200, then four.
  // The same three variables are reused for each record, so their bytes are appended to the copy
  // before the next READ.
  std::int32_t leading = 0, trailing = 0;
  const TransferItem record[] = {transferItem(leading), {body.data(), body.size()}, transferItem(trailing)};
  for (int r = 0; r < 24; ++r) {
    ASSERT_EQ(read(10, record), 0) << r;
    copy.insert(copy.end(), reinterpret_cast<std::byte*>(&leading), reinterpret_cast<std::byte*>(&leading) + 4);
    copy.insert(copy.end(), body.begin(), body.end());
    copy.insert(copy.end(), reinterpret_cast<std::byte*>(&trailing), reinterpret_cast<std::byte*>(&trailing) + 4);
  }
  EXPECT_EQ(copy, file);
  // The two short reads before the rewinds cost one refill each, since a rewind drops what was
  // buffered. The 24 records then take five: four full buffers hold 129024 bytes and the fifth
  // brings the last 19968. The fake logs the size asked for, so that one counts as 32256 too.
  EXPECT_EQ(sizesOf("read"), std::vector<std::size_t>(7, 32256)) << "one refill per 32256 bytes, no more";
  EXPECT_EQ(fs.callsOf("rewind").size(), 2u);
}

TEST_F(TransferTest, WritingReachesTheFileOnlyWhenTheBufferIsFullAndAtClose) {
  ASSERT_EQ(table.open(11, "OUT", B, UnitStatus::NEW, true), 0);
  const Bytes record(6208, std::byte{0x5A});
  // After 24 records 148992 bytes were handed over. Four buffers of 32256 have gone out, and the
  // other 19968 wait for the close.
  for (int r = 0; r < 24; ++r) ASSERT_EQ(write(11, record), 0);
  EXPECT_EQ(sizesOf("write"), std::vector<std::size_t>(4, 32256));
  ASSERT_EQ(table.close(11, true), 0);
  EXPECT_EQ(sizesOf("write"), (std::vector<std::size_t>{32256, 32256, 32256, 32256, 19968}));
  EXPECT_EQ(fs.files["OUT"].size(), 148992u);
}

TEST_F(TransferTest, UnformattedOutputOfTwentyFourRecords) {
  ASSERT_EQ(table.open(11, "OUT", U, UnitStatus::NEW, true), 0);
  const Bytes record(6200, std::byte{0x11});
  for (int r = 0; r < 24; ++r) ASSERT_EQ(write(11, record), 0);
  table.closeAll();
  const Bytes& out = fs.files["OUT"];
  // A record of 6200 bytes is 48 blocks of 128 and one of 56, each with two length bytes: 48 * 130
  // + 58 = 6298. 24 of them make 151152, and the lead byte and end marker bring it to 151154.
  ASSERT_EQ(out.size(), 151154u);
  EXPECT_EQ(out[0], std::byte{0x4B});
  EXPECT_EQ(out[1], std::byte{0x81});
  // One lead byte and 23 records of 6298 bytes come before it: 1 + 144854.
  EXPECT_EQ(out[144855], std::byte{0x81}) << "record 24 starts here";
  // 0x38 is 56, the trailing length of the last block, directly before the end marker.
  EXPECT_EQ(out[151152], std::byte{0x38});
  EXPECT_EQ(out[151153], std::byte{0x82});
  // The lead byte, length bytes and end marker pass through the same buffer as the data, so the
  // cuts fall at 32256 bytes whatever the record borders; 151154 - 129024 leaves 22130 for
  // closing.
  EXPECT_EQ(sizesOf("write"), (std::vector<std::size_t>{32256, 32256, 32256, 32256, 22130}));
}

TEST_F(TransferTest, FinishingUnformattedUnits) {
  // With no WRITE at all, the close still has to produce the lead byte and the end marker.
  ASSERT_EQ(table.open(11, "EMPTY", U, UnitStatus::NEW, true), 0);
  ASSERT_EQ(table.close(11, true), 0);
  EXPECT_EQ(fs.files["EMPTY"], bytes({0x4B, 0x82}));

  ASSERT_EQ(table.open(11, "ONE", U, UnitStatus::NEW, true), 0);
  ASSERT_EQ(write(11, bytes({7})), 0);
  ASSERT_EQ(table.rewind(11, true), 0);  // finishing writes the end marker
  EXPECT_EQ(fs.files["ONE"], bytes({0x4B, 0x01, 0x07, 0x01, 0x82}));
  std::byte b{};
  TransferItem item[] = {{&b, 1}};
  ASSERT_EQ(read(11, item), 0) << "after rewind the lead byte is checked again";
  EXPECT_EQ(b, std::byte{7});
  // The end marker gives -1 once. The unit is then in its end state, and a further READ gets 6405
  // until a rewind.
  EXPECT_EQ(read(11, item), -1);
  EXPECT_EQ(read(11, item), 6405);
  ASSERT_EQ(table.close(11, true), 0);
  // The rewind already finished the file and only READs followed, so a second end marker here
  // would mean that the close forgot this.
  EXPECT_EQ(fs.files["ONE"], bytes({0x4B, 0x01, 0x07, 0x01, 0x82})) << "a unit only read is never finished";

  ASSERT_EQ(table.open(11, "RW", U, UnitStatus::NEW, true), 0);
  ASSERT_EQ(write(11, bytes({1, 2})), 0);
  // Finishing puts the end marker where the READ then starts, so it meets the end at once instead
  // of reading the record just written.
  EXPECT_EQ(read(11, item), -1) << "a READ after a WRITE finishes the file first";
  EXPECT_EQ(fs.files["RW"], bytes({0x4B, 0x02, 0x01, 0x02, 0x02, 0x82}));
}

TEST_F(TransferTest, BinaryIostatValues) {
  fs.files["TWO"] = bytes({0xA1, 0xA2});
  ASSERT_EQ(table.open(10, "TWO", B, UnitStatus::OLD, true), 0);
  // The 0xEE bytes mark what the READ must leave alone: two of the four bytes wanted exist, and
  // the second item gets none.
  Bytes four = bytes({0, 0, 0xEE, 0xEE});
  Bytes more = bytes({0xDD});
  const TransferItem items[] = {{four.data(), 4}, {more.data(), 1}};
  EXPECT_EQ(read(10, items), -1);
  EXPECT_EQ(four, bytes({0xA1, 0xA2, 0xEE, 0xEE})) << "bytes read stay; the rest is unchanged";
  EXPECT_EQ(more, bytes({0xDD}));
  EXPECT_TRUE(table.find(10)->atEndState);
  EXPECT_EQ(read(10, items), 6405);
  // The end state blocks a WRITE as well as a READ; the rewind below lifts it.
  EXPECT_EQ(write(10, bytes({1})), 6405);
  ASSERT_EQ(table.rewind(10, true), 0);
  const TransferItem two[] = {{four.data(), 2}};
  EXPECT_EQ(read(10, two), 0) << "a READ of exactly the remaining bytes succeeds";
  EXPECT_EQ(read(10, two), -1) << "only the next one meets the end";

  // The rewind empties the buffer, so the next READ has to go to the file system and meets the
  // injected error. Without it the end state would answer first.
  fs.readError = testing::ioError();
  ASSERT_EQ(table.rewind(10, true), 0);
  EXPECT_EQ(read(10, two), 6500);
  fs.readError = 0;

  EXPECT_EQ(read(42, two), 6400);
  EXPECT_EQ(write(42, bytes({1})), 6400);
  EXPECT_EQ(table.close(42, true), 0) << "closing an unconnected unit is ignored";
  EXPECT_EQ(table.rewind(42, true), 0);
}

TEST_F(TransferTest, WriteFailures) {
  struct Row {
    int error;
    std::optional<std::size_t> space;
    int expected;
  };
  std::vector<Row> rows{{0, 1000, 6422}};  // a write that stores fewer bytes than it was handed
  // These rows leave the space unset, so the injected error alone makes the write fail.
  for (const testing::Cause& cause : testing::writeCauses()) rows.push_back({cause.error, {}, cause.expected});
  for (const Row& row : rows) {
    FakeFileSystem faulty;
    UnitTable t{faulty, prompt};
    ASSERT_EQ(t.open(11, "OUT", B, UnitStatus::NEW, true), 0);
    // Set after the open, so that opening the unit cannot meet the fault.
    faulty.writeError = row.error;
    faulty.spaceLeft = row.space;
    const Bytes record(6208, std::byte{1});
    const TransferItem items[] = {{const_cast<std::byte*>(record.data()), record.size()}};
    int status = 0;
    // The first five records, 31040 bytes, fit in the buffer and succeed. The sixth fills it and
    // causes the first real write, so the status has to be watched over several WRITEs. The loop
    // stops at the first failure to keep that status.
    for (int r = 0; r < 24 && status == 0; ++r) status = t.write(11, items, record.size(), true);
    EXPECT_EQ(status, row.expected) << "system error " << row.error;
    if (row.space) {
      EXPECT_EQ(faulty.files["OUT"].size(), *row.space) << "the bytes that fitted stay";
    }
  }
}

TEST_F(TransferTest, FailedWriteDropsItsBuffer) {
  ASSERT_EQ(table.open(11, "OUT", B, UnitStatus::NEW, true), 0);
  fs.writeError = testing::fullDeviceError();
  // Exactly one buffer's worth, so this same WRITE has to empty the buffer and meets the full
  // device itself rather than leaving it to the close.
  EXPECT_EQ(write(11, Bytes(32256, std::byte{1})), 6422);
  fs.writeError = 0;
  // The unit stays usable after a failure that was returned as a status.
  ASSERT_EQ(write(11, bytes({9, 9})), 0);
  ASSERT_EQ(table.close(11, true), 0);
  EXPECT_EQ(fs.files["OUT"], bytes({9, 9})) << "the failed bytes are never written again";
}

// A failed write-back shows at the last flush or only at the close itself; either is reported for
// a unit that was written, never for one only read. The unit is closed in every case.
TEST_F(TransferTest, CloseFailureIsReportedAndTheUnitIsStillClosed) {
  struct Row {
    std::string what;
    UnitForm form;
    UnitStatus status;
    Bytes written;
    std::optional<std::size_t> space;
    int closeError;
    int expected;
    Bytes file;  // the file's bytes after the close
  };
  // Space 0 lets the two finishing bytes fail at the last flush; an unset space with a close error
  // lets the flush succeed, so the bytes are in the file even though 6422 is reported.
  const Row rows[] = {
      {"the last flush fails", U, UnitStatus::NEW, {}, 0, 0, 6422, {}},
      {"the close fails after a write", B, UnitStatus::NEW, bytes({1, 2, 3}), {}, testing::ioError(), 6422,
       bytes({1, 2, 3})},
      {"the close fails after finishing", U, UnitStatus::NEW, {}, {}, testing::fullDeviceError(), 6422,
       bytes({0x4B, 0x82})},
      {"the close fails on a unit only read", B, UnitStatus::OLD, {}, {}, testing::ioError(), 0, bytes({7, 7})},
  };
  for (const Row& row : rows) {
    FakeFileSystem files;
    UnitTable t{files, prompt};
    if (row.status == UnitStatus::OLD) files.files["OUT"] = bytes({7, 7});
    ASSERT_EQ(t.open(11, "OUT", row.form, row.status, true), 0) << row.what;
    if (!row.written.empty()) {
      const TransferItem items[] = {{const_cast<std::byte*>(row.written.data()), row.written.size()}};
      ASSERT_EQ(t.write(11, items, row.written.size(), true), 0) << row.what;
    } else if (row.status == UnitStatus::OLD) {
      // One READ makes this a unit that was really used, yet never written.
      std::byte b{};
      const TransferItem items[] = {{&b, 1}};
      ASSERT_EQ(t.read(11, items, true), 0) << row.what;
    }
    // The faults are set only now: the three bytes written above are still in the buffer, so the
    // close is the first to meet them.
    files.spaceLeft = row.space;
    files.closeError = row.closeError;
    EXPECT_EQ(t.close(11, true), row.expected) << row.what;
    // Whatever the status, the unit number is free again and the file was closed once, not tried a
    // second time.
    EXPECT_EQ(t.find(11), nullptr) << row.what;
    EXPECT_EQ(files.openCount(), 0u) << row.what;
    EXPECT_EQ(files.callsOf("close").size(), 1u) << row.what;
    EXPECT_EQ(files.files["OUT"], row.file) << row.what;
  }
}

// The unit whose WRITE failed writes nothing more: its close adds no second report; the other
// unit's finishing still fails on the full device and is reported.
TEST(UnitExitDeathTest, FullDiskGivesOneReportForTheUnitThatFailed) {
  FakeFileSystem fs;
  ScriptedPrompt prompt;
  UnitTable table{fs, prompt};
  ASSERT_EQ(table.open(11, "OUT.WTH", U, UnitStatus::NEW, true), 0);
  ASSERT_EQ(table.open(12, "OTHER", U, UnitStatus::NEW, true), 0);
  // Room for one full buffer of 32256 bytes but not for two, so unit 11 fails in the middle of the
  // loop at its second flush. Unit 12 has written nothing by then and meets the full device when
  // its finishing bytes go out.
  fs.spaceLeft = 40000;
  const Bytes record(6200, std::byte{3});
  const TransferItem items[] = {{const_cast<std::byte*>(record.data()), record.size()}};
  // The WRITE without a status ends the run with exit code 1, and the end-of-run action then
  // closes both units. This gives the order of the pattern: first the report of the WRITE, then
  // that of the other unit's CLOSE.
  EXPECT_EXIT(
      {
        kelbar::Run run({"kelbar"});
        RunGuard installed(run);
        run.registerEndOfRunAction([&] { table.closeAll(); });
        for (int r = 0; r < 24; ++r) table.write(11, items, record.size());
      },
      ::testing::ExitedWithCode(1),
      "^\r?\nrun-time error F6422: WRITE\\(OUT.WTH\\)\r?\n- .+\r?\n"
      "\r?\nrun-time error F6422: CLOSE\\(OTHER\\)\r?\n- .+\r?\n$");
}

}  // namespace
}  // namespace kelbar
