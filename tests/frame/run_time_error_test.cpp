// Error table and the bytes of run-time error reports.
#include "frame/run_time_error.h"

#include <gtest/gtest.h>
#include <set>

#include "frame/program_exit.h"

namespace kelbar {
namespace {

// Checks the error table, the exact bytes of a report, and the two ways raiseRunTimeError can go.
// The last field of the statement's description decides between them: true returns a value to the
// caller and writes nothing, false writes the report and ends the program with status 1. Numbers
// and texts in the table must both be unique, since a report shows the two together.
TEST(ErrorConditionTable, EveryConditionHasItsOwnNumberAndText) {
  // Numbers that must be present; the table may hold others besides.
  const int required[] = {6202, 6205, 6206, 6207, 6209, 6314, 6405, 6412, 6413, 6414, 6415, 6416,
                          6417, 6418, 6419, 6421, 6422, 6500, 6501, 6508, 6510, 6700};
  std::set<int> numbers;
  std::set<std::string_view> texts;
  int previous = 0;
  for (const auto& entry : errorConditionTable()) {
    const int number = errorNumber(entry.condition);
    // Strictly greater, so a repeated number fails as well as one out of order.
    EXPECT_GT(number, previous) << "table must be in ascending order";
    previous = number;
    EXPECT_GE(number, 6000);
    EXPECT_LE(number, 9999);
    EXPECT_FALSE(entry.message.empty()) << number;
    EXPECT_EQ(errorMessage(entry.condition), entry.message);
    numbers.insert(number);
    texts.insert(entry.message);
  }
  // The order check has already ruled out repeated numbers, so a smaller set of texts can only
  // mean that two conditions share a message.
  EXPECT_EQ(texts.size(), numbers.size()) << "each number has a text of its own";
  for (int number : required) EXPECT_TRUE(numbers.count(number)) << number;
}

TEST(RunTimeErrorReport, BytesForEachStatementKind) {
  const std::string text{errorMessage(ErrorCondition::fileNotFound)};
  struct Row {
    StatementKind kind;
    std::string_view name;
    std::string expected;
  };
  // The unit number 10 appears in no report; only the statement and the name do. With
  // StatementKind::none the name is dropped too, along with the colon before it.
  const Row rows[] = {
      {StatementKind::open, "IN.WTH", "\r\nrun-time error F6416: OPEN(IN.WTH)\r\n- " + text + "\r\n"},
      {StatementKind::read, "in", "\r\nrun-time error F6416: READ(in)\r\n- " + text + "\r\n"},
      {StatementKind::write, "CON", "\r\nrun-time error F6416: WRITE(CON)\r\n- " + text + "\r\n"},
      {StatementKind::close, "o", "\r\nrun-time error F6416: CLOSE(o)\r\n- " + text + "\r\n"},
      {StatementKind::rewind, "o", "\r\nrun-time error F6416: REWIND(o)\r\n- " + text + "\r\n"},
      {StatementKind::none, "ignored", "\r\nrun-time error F6416\r\n- " + text + "\r\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(formatReport(ErrorCondition::fileNotFound, {row.kind, 10, row.name, false}), row.expected);
  // A cause of its own keeps the number and takes the message's place.
  EXPECT_EQ(formatReport(ErrorCondition::accessDenied, {StatementKind::open, 11, "o", false}, "the reason"),
            "\r\nrun-time error F6414: OPEN(o)\r\n- the reason\r\n");
}

TEST(RunTimeError, IostatWantedReturnsValueAndWritesNothing) {
  testing::internal::CaptureStderr();
  // End of file is the exception: the caller gets -1, although a report shows the condition as
  // F6501. The other two conditions return their own numbers.
  EXPECT_EQ(raiseRunTimeError(ErrorCondition::endOfFile, {StatementKind::read, 10, "x", true}), -1);
  EXPECT_EQ(raiseRunTimeError(ErrorCondition::readFailed, {StatementKind::read, 10, "x", true}), 6500);
  EXPECT_EQ(raiseRunTimeError(ErrorCondition::recordTooShort, {StatementKind::read, 10, "x", true}), 6508);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RunTimeErrorDeathTest, WithoutIostatReportsAndExitsWithOne) {
  kelbar::Run run({"kelbar"});
  RunGuard installed(run);
  // The same condition that returned -1 with IOSTAT wanted is reported under its table number
  // here.
  EXPECT_EXIT(raiseRunTimeError(ErrorCondition::endOfFile, {StatementKind::read, 10, "IN.WTH", false}),
              testing::ExitedWithCode(1), "\r?\nrun-time error F6501: READ\\(IN.WTH\\)\r?\n- end of file\r?\n");
}

}  // namespace
}  // namespace kelbar
