// kelbar-batch's words for what became of a file (verdict_words.h): the reason on standard error
// and the report's verdict, both from the outcome's facts. A failure is said once: "not converted:
// WHAT" on standard error; in the report WHAT as a sentence, then what the user can do.
#include <string>

#include "command_line/shown_name.h"
#include "frame/system_errors.h"
#include "identify/identification_report.h"
#include "identify/verdict_words.h"
#include "identify/whole_file_limit.h"

namespace kelbar {
namespace {

struct Said {
  std::string reason;
  Verdict verdict;
};

std::string shownOutput(const FileOutcome& o) { return shownName(o.outputShown); }

// The input's verdict as the report first gives it: the failures below keep its layout.
Verdict before(const FileOutcome& o) {
  if (!o.input) return {};
  return inputVerdict(*o.input, o.to, o.dryRun ? "it would be copied unchanged." : "copied unchanged.");
}

Said failed(const FileOutcome& o, const std::string& what, std::string_view next) {
  return {"not converted: " + what, failedVerdict(before(o), o.to, withCapital(what) + std::string(next))};
}

// The same for what befell the output, whose name begins both, as it is.
Said outputFailed(const FileOutcome& o, const std::string& what, std::string_view next) {
  const std::string reason = shownOutput(o) + what;
  return {"not converted: " + reason, failedVerdict(before(o), o.to, reason + std::string(next))};
}

Said unreadable(const FileOutcome& o, std::string reason, std::string sentence) {
  return {std::move(reason), makeVerdict(VerdictState::unreadable, o.to, std::move(sentence))};
}

// What holds the output name: the words after "it ".
std::string whatIsThere(const FileOutcome& o) {
  const Obstacle& in = o.obstacle;
  switch (in.what) {
    case Obstacle::What::linkToNothing: return "is a link to nothing";
    case Obstacle::What::folder: return "is a folder";
    case Obstacle::What::notAFile: return "is " + in.notAFile;
    case Obstacle::What::tooLarge: return "is larger than any weather file";
    case Obstacle::What::unreadable: return "could not be read: " + o.errorText;
    case Obstacle::What::otherBytes: break;
  }
  if (!in.found || in.found->wholeLayout) return in.difference;
  // kelbar-inspect's words: "not whole: it starts as ...", "matches no layout: its first bytes ..."
  const std::string said = reportReason(identificationOf(*in.found));
  const std::size_t colon = said.find(": ");
  if (said.starts_with("not whole") && colon != std::string::npos)
    return "is not whole (" + said.substr(colon + 2) + ")";
  return said;
}

Said stepFailure(const FileOutcome& o) {
  const StepFacts& s = o.step;
  if (!s.runCompleted)
    return failed(o, "the conversion ended with status " + std::to_string(s.runStatus),
                  ". kelbar printed: " + s.printed);
  return failed(o, "the output failed its check (it " + s.difference + ")", ". Please report this file.");
}

std::string readBackProblem(const FileOutcome& o) {
  switch (o.readBack) {
    case ReadBackFault::unreadable: return "it could not be read back: " + o.errorText;
    case ReadBackFault::grew: return "it grew on the disk";
    case ReadBackFault::differs: break;
  }
  return "the bytes read back differ from those written";
}

Said stopped(const FileOutcome& o) {
  switch (o.stop) {
    case StopCheck::none: break;
    case StopCheck::inputTooLarge:
      return {"larger than 16 MiB, more than any weather file", tooLargeVerdict(wholeFileLimit + 1)};
    case StopCheck::silentPipe:
      return unreadable(o, "a named pipe through which nothing came for a second",
                        "It is a named pipe through which nothing came for a second. Write the file into it first, or "
                        "name the file itself.");
    case StopCheck::inputIsFolder:
      return unreadable(o, "it is a folder, not a file", "It is a folder, not a file (it became one during the run).");
    case StopCheck::inputUnreadable: {
      // In kelbar-inspect's words: why the file did not open, or why a read failed.
      const std::string reason(
          errorMessage(o.openFailed ? openFailureCondition(o.error) : readFailureCondition(o.error)));
      return unreadable(o, reason, "It could not be read: " + reason + ".");
    }
    case StopCheck::notWhole:
      return {o.input ? reportReason(identificationOf(*o.input)) : std::string(), before(o)};
    case StopCheck::stepFailed: return stepFailure(o);
    case StopCheck::outputIsInput: return outputFailed(o, " is the input itself", ": convert it into another folder.");
    case StopCheck::inTheWay:
      return outputFailed(o, " is in the way: it " + whatIsThere(o),
                          ". It was left as it is: move it away, then run the same command again.");
    case StopCheck::folderIsAFile:
      return failed(o, "its folder " + shownName(o.folder) + " is a file, not a folder", ": move it away.");
    case StopCheck::folderNotMade:
      return failed(o, "its folder " + shownName(o.folder) + " could not be made: " + o.errorText, ".");
    case StopCheck::notWritten: return outputFailed(o, " could not be written: " + o.errorText, ".");
    case StopCheck::readBackFailed:
      return failed(o, "the output failed its check (" + readBackProblem(o) + ")",
                    ", so it was removed. Please report this file.");
    case StopCheck::notNamed: return outputFailed(o, " could not be named: " + o.errorText, ".");
    case StopCheck::appeared: return outputFailed(o, " appeared while it was converted", ": it was left as it is.");
    case StopCheck::keptChanging:
      return {"being written by another program: not converted, run again when it is done",
              makeVerdict(VerdictState::failed, o.to,
                          "It is being written by another program, so it was not converted. Run the same command "
                          "again once that program is done with it.")};
    case StopCheck::clash:
      return {"not converted: its output " + shownOutput(o) + " is that of " + shownName(o.otherInput),
              makeVerdict(VerdictState::failed, o.to,
                          "Its output name " + shownOutput(o) + " is also that of " + shownName(o.otherInput) +
                              ", which came first. Convert it into another folder.")};
  }
  return {};
}

}  // namespace

std::string outcomeReason(const FileOutcome& o) {
  return o.kind == OutcomeKind::notConverted ? stopped(o).reason : std::string();
}

Verdict outcomeVerdict(const FileOutcome& o) {
  const std::string& notExact = o.step.notExact;
  switch (o.kind) {
    case OutcomeKind::notConverted: return stopped(o).verdict;
    case OutcomeKind::notStarted:
      return makeVerdict(VerdictState::failed, 0,
                         "Not started: the disk was full. Make room, then run the same command again.");
    case OutcomeKind::alreadyThere:
      return makeVerdict(VerdictState::alreadyThere, o.to,
                         "Already there: " + shownOutput(o) + " holds this file in layout " + std::to_string(o.to) +
                             ", byte for byte as this run would write it; left as it is.",
                         before(o).from);
    case OutcomeKind::wouldConvert:
      // "ready to convert", or why a file in the layout would be written again
      return notExact.empty() ? before(o) : readyAgainVerdict(o.to, notExact);
    case OutcomeKind::wouldCopy:  // "already in layout N: it would be copied unchanged"
    case OutcomeKind::copied: return before(o);
    case OutcomeKind::converted:
      return notExact.empty() ? convertedVerdict(before(o), o.to, shownOutput(o))
                              : rewrittenVerdict(o.to, shownOutput(o), notExact);
  }
  return {};
}

std::string deviceNameNote(const FileOutcome& o) {
  // Written all the same, with the right bytes, wherever the run is: the folder is for QEB-2, which
  // runs on Windows, and cmd and QEB-2 open such a name as the device.
  if (!o.deviceName || !hasOutput(o)) return {};
  return shownOutput(o) + ": Windows takes this name for a device: rename it before use";
}

}  // namespace kelbar
