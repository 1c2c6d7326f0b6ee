// What became of one file of a kelbar-batch run, as facts: what was done, or which check stopped
// it and what that check met. The verdict words (verdict_words) say it: the reason on standard
// error, the report's verdict and the note on an output named as a Windows device. An outcome waits
// in order for the printer, so it keeps only what those words need, never a record's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/messages.h"
#include "identify/checked_output.h"
#include "identify/identification.h"

namespace kelbar {

enum class OutcomeKind {
  converted,     // written by kelbar's run, checked and renamed to its name
  copied,        // already kelbar's bytes in the layout: copied unchanged, checked and renamed
  alreadyThere,  // its output name holds exactly the bytes this run would write
  notConverted,  // stopped by one of the checks below
  notStarted,    // the disk was full before its turn
  wouldConvert,  // a dry run: it would be converted (its output name is free)
  wouldCopy,     // a dry run: it would be copied unchanged, being kelbar's bytes in the layout already
};

// The check that stopped a file that was not converted.
enum class StopCheck {
  none,
  inputTooLarge,    // the input is larger than any weather file: not read
  silentPipe,       // the input is a named pipe through which nothing came
  inputIsFolder,    // the input became a folder
  inputUnreadable,  // the input did not open (openFailed) or a read failed: error
  notWhole,         // identified (input): in no layout are its 24 records whole
  stepFailed,       // kelbar's run failed, or its output failed its check (step)
  outputIsInput,    // the output name reaches the input itself
  inTheWay,         // something else holds the output name (obstacle)
  folderIsAFile,    // a file where a folder on the way to the output goes (folder)
  folderNotMade,    // a folder on the way could not be made (folder, error)
  notWritten,       // the temporary output could not be written (error)
  readBackFailed,   // the output read back fell short (readBack, error)
  notNamed,         // the checked output could not be renamed to its name (error)
  appeared,         // another program took the output name meanwhile, with other bytes
  keptChanging,     // the input was being written at every reading
  clash,            // another input, which came first, has the same output name (otherInput)
};

// What identification found of a file, without its records: its size, and its header's values
// when its first record was read whole.
struct FileFindings {
  std::uint64_t size = 0;
  ErrorCondition problem = ErrorCondition::none;
  std::optional<LayoutType> leadMatch, wholeLayout;
  int failedRecord = 0;
  RecordFault fault = RecordFault::none;
  std::optional<std::int32_t> leadValue;
  Following afterRecords;
  std::optional<HeaderSummaryValues> header;
};
FileFindings findingsOf(const Identification& identification, std::uint64_t size);
// The findings as an identification without records, for the words that read one.
Identification identificationOf(const FileFindings& findings);

// The checked-output step's end, without its bytes.
struct StepFacts {
  StepEnd end = StepEnd::notWhole;
  std::string notExact;    // as CheckedOutput's
  std::string difference;  // as CheckedOutput's
  bool runCompleted = false;
  int runStatus = -1;
  std::string printed;  // a run that did not complete: its report, or its console when it has none
};
StepFacts stepFactsOf(const CheckedOutput& step);

// What holds the output name, when it is not this run's bytes.
struct Obstacle {
  enum class What { linkToNothing, folder, notAFile, unreadable, tooLarge, otherBytes } what = What::otherBytes;
  std::string notAFile;  // what the disk says the name reaches: "a named pipe", "a device"
  // For otherBytes: what identification found of them and, when they are whole, how they differ
  // from this run's bytes (output_check's words after "it ").
  std::optional<FileFindings> found;
  std::string difference;
};

// How the output read back fell short of the bytes written.
enum class ReadBackFault { unreadable, grew, differs };

struct FileOutcome {
  OutcomeKind kind = OutcomeKind::notStarted;
  StopCheck stop = StopCheck::none;
  int to = 0;           // the layout chosen; 0 for an outcome decided before its file was read
  bool dryRun = false;
  std::optional<FileFindings> input;  // once the input was identified
  StepFacts step;                     // once the checked-output step ran
  Obstacle obstacle;
  ReadBackFault readBack = ReadBackFault::differs;
  int error = 0;           // the system's error value, and its text as the system gives it
  std::string errorText;
  bool openFailed = false;  // inputUnreadable: the input did not open (else a read failed)
  std::string folder;       // folderIsAFile, folderNotMade: that folder's path
  std::string otherInput;   // clash
  std::string outputShown;  // the output's path, as the report gives it
  bool deviceName = false;  // the output's name is one Windows takes for a device (aux.wth)
  bool stopsRun = false;    // the disk is full: no further file can be written
};

// The file has an output under its name, or in a dry run would have.
inline bool hasOutput(const FileOutcome& o) {
  return o.kind == OutcomeKind::converted || o.kind == OutcomeKind::copied || o.kind == OutcomeKind::alreadyThere ||
         o.kind == OutcomeKind::wouldConvert || o.kind == OutcomeKind::wouldCopy;
}

}  // namespace kelbar
