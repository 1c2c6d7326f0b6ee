// The checked-output step that kelbar-batch and the page share: a file's bytes and the layout chosen
// in; out, as facts, kelbar's bytes for it (the file itself when it already is exactly them, else
// the output of kelbar's run, which must be exactly them) or why there are none. No words: the
// verdict words say an end for each program (verdict_words), the programs add the disk or the
// download's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/memory_conversion.h"
#include "identify/identification.h"

namespace kelbar {

enum class StepEnd {
  tooLarge,      // more bytes than any weather file: not read
  notWhole,      // in no layout are its 24 records whole (input says why): nothing to convert
  copiedExact,   // already kelbar's bytes in the layout: the output is the file itself
  converted,     // kelbar's run wrote it, byte for byte as kelbar writes that layout
  writtenAgain,  // in the layout, but not exactly as kelbar writes it (notExact): kelbar's run wrote it again
  stopped,       // kelbar stopped at a record (record) and its output is not exactly its bytes
  checkFailed,   // kelbar ended without a run-time error, and its output (if made) is not exactly its bytes
  kelbarFailed,  // kelbar ended with a run-time error (run.report)
};

// What kelbar's run printed and how it ended, when it ran.
struct KelbarRun {
  bool ran = false;
  int status = -1;
  std::string console;  // standard output, byte for byte
  std::string report;   // standard error: a run-time error report, or nothing
  bool outputCreated = false;
  bool completed() const { return status == 0 && outputCreated; }
};

struct CheckedOutput {
  StepEnd end = StepEnd::notWhole;
  std::uint64_t size = 0;  // the input's
  Identification input;
  RecordBodies bodies;             // the input's 24 record bodies, when it is whole
  std::vector<std::byte> output;   // kelbar's bytes, for copiedExact, converted and writtenAgain
  std::string notExact;            // why a file in the layout was not kept, in words after "it "
  KelbarRun run;
  int record = 0;          // the record kelbar stopped at, from what it printed; 0 for none
  std::string difference;  // a completed run's output against kelbar's bytes, in words after "it "
  bool offered() const {
    return end == StepEnd::copiedExact || end == StepEnd::converted || end == StepEnd::writtenAgain;
  }
};

using Converter = MemoryConversion (*)(std::vector<std::byte>, LayoutType, LayoutType);

struct StepOptions {
  // A damaged file (one that starts as a layout) is run too, so that what kelbar printed of it is
  // at hand; it stays notWhole.
  bool runDamaged = false;
  // kelbar's run; a test gives a faulty one to see the check refuse its output.
  Converter convert = convertInMemory;
};

CheckedOutput checkedOutput(std::vector<std::byte> input, LayoutType to, const StepOptions& options = {});

}  // namespace kelbar
