// The checked-output step: every end a file's bytes come to, with the facts each end carries; a
// faulty converter stands for each way kelbar's run can fall short.
#include <gtest/gtest.h>

#include <optional>

#include "end_to_end/weather_files.h"
#include "identify/checked_output.h"
#include "identify/whole_file_limit.h"

namespace kelbar {
namespace {

// The same 24 bodies go into each layout, so framed(3) is the expected result whichever layout a
// case starts from. Both tests compare against these bodies.
const std::vector<testing::Body> bodies = testing::makeBodies(24, 21);
// With endMarker false the file keeps its records but lacks the closing marker, which gives a file
// in the target layout that is still not kelbar's exact bytes.
std::string framed(int layout, bool endMarker = true) { return testing::frameFile(layout, bodies, endMarker); }

// The length comes from size(), not from a terminator, so NUL bytes inside a record are kept.
std::vector<std::byte> bytesOf(const std::string& text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return {data, data + text.size()};
}

// Each converter stands for a way kelbar's run falls short, on the real run where it can.
MemoryConversion changesAByte(std::vector<std::byte> input, LayoutType from, LayoutType to) {
  // The real conversion runs first and its status stays as it was, so the damage shows only in the
  // bytes. The run must have produced more than 10 bytes for the index to be valid.
  MemoryConversion run = convertInMemory(std::move(input), from, to);
  run.output[10] ^= std::byte{1};  // in the first record's body, in every layout
  return run;
}
MemoryConversion stopsAtRecord13(std::vector<std::byte> input, LayoutType from, LayoutType to) {
  // Keeps 12 whole records, then the lead bytes and 5 body bytes of the 13th, so the real run
  // breaks off inside record 13. The input must be longer than this, or resize would pad it with
  // zeros instead of cutting it.
  input.resize(12 * testing::recordBytes(static_cast<int>(from)) + testing::leadBytes(static_cast<int>(from)) + 5);
  return convertInMemory(std::move(input), from, to);
}
MemoryConversion makesNoOutput(std::vector<std::byte>, LayoutType, LayoutType) {
  MemoryConversion run;
  // A status of 0 beside an empty output: the step has to look at the output as well as the
  // status, and ends in checkFailed.
  run.status = 0;
  return run;
}
// The caller's input is ignored; two bytes are too few for a record, so the real run meets the end
// of the file while reading.
MemoryConversion endsInARunTimeError(std::vector<std::byte>, LayoutType from, LayoutType to) {
  return convertInMemory(bytesOf("ab"), from, to);
}

TEST(CheckedOutput, EveryEndWithItsFacts) {
  struct Row {
    const char* what;
    std::string input;
    StepOptions options;
    StepEnd end;
    std::optional<std::string> output;  // kelbar's bytes, when the end has them
    bool ran;
    // Rows that leave out the last three fields thereby expect an empty reason, record 0 and no
    // difference.
    std::string notExact = "";
    int record = 0;
    std::string difference = "";
  };
  const std::string three = framed(3);
  // Expected in two rows: the reason stays in the result even when the rewrite it called for fails
  // its check.
  const std::string lacksMarker = "lacks the end marker 82 that ends a layout-3 file, which kelbar writes";
  // The 9000-byte cut leaves layout 1's first record whole (6208 bytes) and ends 2792 bytes into
  // the second. Record 2 is expected only where the damaged file is run; without a run the record
  // stays 0.
  const Row rows[] = {
      {"converted", framed(1), {}, StepEnd::converted, three, true},
      {"converted from layout 4", framed(4), {}, StepEnd::converted, three, true},
      {"already kelbar's bytes: the file itself", three, {}, StepEnd::copiedExact, three, false},
      {"in the layout without its end marker", framed(3, false), {}, StepEnd::writtenAgain, three, true, lacksMarker},
      {"in the layout with bytes after it", three + "xyz", {}, StepEnd::writtenAgain, three, true,
       "has bytes after its 24th record, which kelbar leaves out"},
      {"damaged: not run", framed(1).substr(0, 9000), {}, StepEnd::notWhole, std::nullopt, false},
      {"damaged, run when asked", framed(1).substr(0, 9000), {.runDamaged = true}, StepEnd::notWhole, std::nullopt, true,
       "", 2},
      {"no weather file, not run even when asked", "hello, world", {.runDamaged = true}, StepEnd::notWhole,
       std::nullopt, false},
      {"too large", std::string(wholeFileLimit + 1, 'x'), {}, StepEnd::tooLarge, std::nullopt, false},
      {"an output that differs from kelbar's bytes", framed(1), {.convert = changesAByte}, StepEnd::checkFailed,
       std::nullopt, true, "", 0, "holds other weather data than the input"},
      {"a file in the layout whose rewrite differs", framed(3, false), {.convert = changesAByte}, StepEnd::checkFailed,
       std::nullopt, true, lacksMarker, 0, "holds other weather data than the input"},
      {"a run that stops at a record", framed(1), {.convert = stopsAtRecord13}, StepEnd::stopped, std::nullopt, true,
       "", 13},
      {"a run that makes no output", framed(1), {.convert = makesNoOutput}, StepEnd::checkFailed, std::nullopt, true},
      {"a run that ends in a run-time error", framed(1), {.convert = endsInARunTimeError}, StepEnd::kelbarFailed,
       std::nullopt, true},
  };
  for (const Row& row : rows) {
    const CheckedOutput c = checkedOutput(bytesOf(row.input), LayoutType::microsoft, row.options);
    EXPECT_EQ(c.end, row.end) << row.what;
    EXPECT_EQ(c.size, row.input.size()) << row.what;
    EXPECT_EQ(c.offered(), row.output.has_value()) << row.what;
    // A row without an output compares against no bytes, so a rejected conversion must not leave
    // its bytes in the result.
    EXPECT_TRUE(c.output == bytesOf(row.output.value_or(""))) << row.what;
    EXPECT_EQ(c.run.ran, row.ran) << row.what;
    EXPECT_EQ(c.notExact, row.notExact) << row.what;
    EXPECT_EQ(c.record, row.record) << row.what;
    EXPECT_EQ(c.difference, row.difference) << row.what;
  }
}

TEST(CheckedOutput, KeepsWhatTheInputIsAndWhatKelbarPrinted) {
  const CheckedOutput converted = checkedOutput(bytesOf(framed(2)), LayoutType::microsoft);
  EXPECT_EQ(converted.input.wholeLayout, LayoutType::microway);
  // Bodies joined without any framing, the form in which the step hands them on.
  std::string all;
  for (const testing::Body& b : bodies) all += b;
  EXPECT_TRUE(converted.bodies == all) << "the input's bodies, against which an output already there is judged";
  EXPECT_EQ(converted.run.status, 0);
  EXPECT_TRUE(converted.run.console.ends_with("\r\nProcessing completed\r\n"));

  const CheckedOutput failed = checkedOutput(bytesOf(framed(1)), LayoutType::microsoft, {.convert = endsInARunTimeError});
  EXPECT_EQ(failed.run.status, 1);
  EXPECT_EQ(failed.run.report, "\r\nrun-time error F6501: READ(IN.WTH)\r\n- end of file\r\n");
  // The run fails while reading its input, and by then no output has been created.
  EXPECT_FALSE(failed.run.outputCreated);

  // The target differs from the file's own layout here, so the console text below shows that the
  // source layout was taken from how the damaged file starts.
  const CheckedOutput damaged = checkedOutput(bytesOf(framed(4).substr(0, 9000)), LayoutType::liantRm, {.runDamaged = true});
  EXPECT_EQ(damaged.input.leadMatch, LayoutType::lahey);
  EXPECT_EQ(damaged.input.failedRecord, 2);
  EXPECT_NE(damaged.run.console.find("Error in record  2: Incorrect record length for file type Lahey"), std::string::npos)
      << "run as the layout it starts as: " << damaged.run.console;
}

}  // namespace
}  // namespace kelbar
