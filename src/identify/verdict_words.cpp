// The verdicts' badges and sentences; numbers are written as the page's script writes them, so that
// the page and kelbar-batch say the same.
#include "identify/verdict_words.h"

#include <cmath>

#include "identify/identification_report.h"

namespace kelbar {
namespace {

// Turns what was found out about a file, or how its conversion ended, into a Verdict: a short
// badge and a sentence for the user. The input is judged first, by inputVerdict; the verdicts for
// later stages take that first verdict and carry on its source layout and, after a conversion, its
// note on bytes left out. downloadVerdict runs this path for one checked output, while the batch
// wording calls the same builders itself. Sentences are joined from fragments, so the case of a
// first letter and the closing full stop are settled where the pieces meet. Nothing is kept
// between calls.
constexpr std::string_view copyAgain = "Copy it again from its source.";

// Numbers outside 1 to 4 get the bare number, so the cast below only ever sees a known layout.
// stoppedVerdict relies on this when it passes 0 for a missing source layout.
std::string layoutText(int layout) {
  if (layout < 1 || layout > 4) return "layout " + std::to_string(layout);
  return layoutDescription(static_cast<LayoutType>(layout));
}

// Lets a full sentence go on after "but " or "if that fails, ". Only a first letter A to Z
// changes, by arithmetic, so the locale plays no part and UTF-8 bytes stay as they are.
std::string lower(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string faultSentence(RecordFault fault, int record) {
  const std::string n = "Record " + std::to_string(record);
  switch (fault) {
    case RecordFault::endOfFile:
      return n + " is cut short: the file was truncated, for example by an interrupted copy. " + std::string(copyAgain);
    case RecordFault::markerMismatch:
      return n + " is damaged: its length markers do not match the layout. " + std::string(copyAgain);
    case RecordFault::shortRecord:
      return n + " is damaged: it holds fewer than the 6200 bytes of a weather record. " + std::string(copyAgain);
    case RecordFault::damagedBlock:
      return n + " is damaged: one of its blocks has a wrong length byte. " + std::string(copyAgain);
    // Any other fault is no proof of damage to the record, so the words after the switch advise
    // choosing the file again before copying it again.
    default: break;
  }
  return n + " could not be read. Choose the file again; if that fails, " + lower(std::string(copyAgain));
}

// What follows the 24th record, when anything does; empty for nothing.
std::string followingSentence(const Following& after) {
  const std::string n = countText(after.bytes, "byte", "bytes");
  switch (after.kind) {
    case FollowingKind::furtherRecord:
      return "After the 24th record come " + n + ": a further record, which a conversion leaves out.";
    case FollowingKind::cutRecord:
      return "After the 24th record come " + n + ": a further record, cut short, which a conversion leaves out.";
    case FollowingKind::otherBytes:
      return "After the 24th record come " + n + " that are no record; a conversion leaves them out.";
    case FollowingKind::afterEndMarker:
      return "The end marker is followed by " + n + " more; a conversion leaves them out.";
    case FollowingKind::nothing: break;
  }
  return {};
}

// x with `decimals` digits after the point, the nearer of the two candidates and the larger on a
// tie, judged on x's exact value: how the page's script writes a number, so both say the same.
std::string fixed(double x, int decimals) {
  // Whatever is not 0 decimals gives one digit. x must not be negative: the remainder taken for
  // the digit after the point would carry its own minus sign.
  const double scale = decimals == 0 ? 1 : 10;
  const double n = std::floor(x * scale);
  // x lies between n and n + 1 (in units of 1/scale); 2x·scale against 2n + 1, exact in long double.
  const long double twice = static_cast<long double>(x) * 2 * scale;
  // For 1.25 with one decimal, n is 12 and twice is 25; 25 >= 2 * 12 + 1 holds, so the tie goes up
  // to 13, written "1.3" below.
  const long long digits = static_cast<long long>(n) + (twice >= 2 * static_cast<long double>(n) + 1 ? 1 : 0);
  if (decimals == 0) return std::to_string(digits);
  return std::to_string(digits / 10) + "." + std::to_string(digits % 10);
}

}  // namespace

std::string withCapital(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The badge is always derived from state and to, so it cannot disagree with the state. The note on
// left-out bytes starts empty; inputVerdict alone fills it.
Verdict makeVerdict(VerdictState state, int to, std::string sentence, std::optional<LayoutType> from) {
  return {state, badgeText(state, to), std::move(sentence), from, {}};
}

std::string badgeText(VerdictState state, int to) {
  switch (state) {
    case VerdictState::converted: return "Converted";
    case VerdictState::ready: return "Ready";
    case VerdictState::alreadyInLayout: return "Already in layout " + std::to_string(to);
    case VerdictState::failed: return "Not converted";
    case VerdictState::damaged: return "Damaged";
    case VerdictState::notWeather: return "Not a weather file";
    case VerdictState::tooLarge: return "Too large";
    case VerdictState::refused: return "Not taken out";
    case VerdictState::alreadyThere: return "Already there";
    // Leaves the switch for the return below it, which also gives a value outside the listed
    // states a badge.
    case VerdictState::unreadable: break;
  }
  return "Unreadable";
}

std::string numberText(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 (six left) and one before the 5 (three left). i > 0 keeps 123456 from starting
    // with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string countText(std::uint64_t n, std::string_view one, std::string_view many) {
  return numberText(n) + " " + std::string(n == 1 ? one : many);
}

// Units are powers of 1000, with one decimal below ten KB or MB. The unit and decimals are chosen
// from the byte count before rounding, so 9999 gives "10.0 KB" but 10000 gives "10 KB".
std::string sizeText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1000000) return fixed(b / 1e3, bytes < 10000 ? 1 : 0) + " KB";
  if (bytes < 1000000000) return fixed(b / 1e6, bytes < 10000000 ? 1 : 0) + " MB";
  return fixed(b / 1e9, 1) + " GB";
}

Verdict tooLargeVerdict(std::uint64_t size) {
  return makeVerdict(VerdictState::tooLarge, 0,
                 "At " + sizeText(size) +
                     " it is far larger than a weather file (about 150 KB), so it was not read. Choose the weather "
                     "file itself.");
}

Verdict inputVerdict(const Identification& in, int to, std::uint64_t size, std::string_view alreadyAction) {
  return inputVerdict(findingsOf(in, size), to, alreadyAction);
}

// The order of the tests matters: a read error outranks any finding, then a whole layout, then a
// recognised start with a bad record; only then is the file called no weather file. alreadyAction
// must bring its own full stop, as the sentence about following bytes is put right after it.
Verdict inputVerdict(const FileFindings& in, int to, std::string_view alreadyAction) {
  const std::uint64_t size = in.size;
  if (in.problem != ErrorCondition::none)
    return makeVerdict(VerdictState::unreadable, to,
                   "It could not be read: " + std::string(errorMessage(in.problem)) + ". Choose it again.");
  if (in.wholeLayout) {
    const std::string rest = followingSentence(in.afterRecords);
    const std::string tail = rest.empty() ? "" : " " + rest;
    const int whole = static_cast<int>(*in.wholeLayout);
    if (whole == to)
      return makeVerdict(VerdictState::alreadyInLayout, to, "It is already in " + layoutText(to) + ": " + std::string(alreadyAction) + tail);
    Verdict ready = makeVerdict(VerdictState::ready, to,
                            withCapital(layoutText(whole)) + ", all 24 records complete: ready to convert." + tail, in.wholeLayout);
    // Kept in the past tense for convertedVerdict, which adds it once the conversion is done; the
    // tail above tells the same beforehand.
    if (!rest.empty())
      ready.leftOut = countText(in.afterRecords.bytes, "byte", "bytes") + " after the 24th record " +
                      (in.afterRecords.bytes == 1 ? "was" : "were") + " left out.";
    return ready;
  }
  if (in.leadMatch)
    return makeVerdict(VerdictState::damaged, to,
                   "It starts as " + layoutText(static_cast<int>(*in.leadMatch)) + ", but " +
                       lower(faultSentence(in.fault, in.failedRecord)),
                   in.leadMatch);
  // No lead value means there were no first bytes to show, so the size is given instead. This test
  // also guards the dereference in the last return.
  if (!in.leadValue)
    return makeVerdict(VerdictState::notWeather, to,
                   "At " + sizeText(size) + " it is too short to be a weather file. Choose the weather file itself.");
  return makeVerdict(VerdictState::notWeather, to,
                 "Its first bytes (" + hexBytes(*in.leadValue) +
                     ") match none of the four layouts: it is not a QEB-2 weather file, or its start is damaged. "
                     "Choose the weather file itself.");
}

// ready must be the verdict inputVerdict gave for the same file, as its source layout and left-out
// note are taken over. The blank after \xB7 in the sentence is needed: a hex escape takes in every
// hex digit that follows, and the c of "checked" is one.
Verdict convertedVerdict(const Verdict& ready, int to, std::string_view outputName) {
  Verdict v = makeVerdict(VerdictState::converted, to,
                      "Converted as " + std::string(outputName) + " \xC2\xB7 checked: layout " + std::to_string(to) +
                          ", all 24 records complete." + (ready.leftOut.empty() ? "" : " " + ready.leftOut),
                      ready.from);
  return v;
}

Verdict keptVerdict(const Verdict& alreadyInLayout, int to, std::string_view outputName) {
  return makeVerdict(VerdictState::alreadyInLayout, to,
                 "Put in the download unchanged as " + std::string(outputName) + " \xC2\xB7 checked: layout " +
                     std::to_string(to) + ", all 24 records complete.",
                 alreadyInLayout.from);
}

// problem has to read on from "but " without a subject or full stop, as differenceFromExact words
// it: "has records longer than 6200 bytes, ...". The source layout is `to` itself, since the file
// was already in it.
Verdict rewrittenVerdict(int to, std::string_view outputName, std::string_view problem) {
  return makeVerdict(VerdictState::converted, to,
                     "It was in layout " + std::to_string(to) + " but " + std::string(problem) + ": converted as " +
                         std::string(outputName) + " \xC2\xB7 checked: layout " + std::to_string(to) +
                         ", all 24 records complete.",
                     static_cast<LayoutType>(to));
}

Verdict readyAgainVerdict(int to, std::string_view problem) {
  return makeVerdict(VerdictState::ready, to,
                     "It is in layout " + std::to_string(to) + " but " + std::string(problem) + ": ready to convert.",
                     static_cast<LayoutType>(to));
}

Verdict stoppedVerdict(const Verdict& ready, int to, int record) {
  return makeVerdict(VerdictState::failed, to,
                 "Record " + std::to_string(record) + " could not be read in " +
                     layoutText(ready.from ? static_cast<int>(*ready.from) : 0) + ". " + std::string(copyAgain),
                 ready.from);
}

// Only the source layout survives from ready; its badge, sentence and left-out note are dropped,
// as no output came of it.
Verdict failedVerdict(const Verdict& ready, int to, std::string sentence) {
  return makeVerdict(VerdictState::failed, to, std::move(sentence), ready.from);
}

// What kelbar printed of a run-time error, on one line: its line ends as blanks, none at either end.
std::string oneLine(const std::string& report) {
  std::string said;
  for (const char c : report) {
    // Dropping CR makes a CR LF end one blank, not two: "\r\nerror\r\n" becomes " error " and is
    // then trimmed to "error".
    if (c == '\r') continue;
    said += c == '\n' ? ' ' : c;
  }
  while (!said.empty() && said.front() == ' ') said.erase(0, 1);
  while (!said.empty() && said.back() == ' ') said.pop_back();
  return said;
}

Verdict downloadVerdict(const CheckedOutput& c, int to, std::string_view outputName, std::string_view alreadyAction) {
  // Must come before inputVerdict: the size alone decides here, and the findings of a file that
  // was not read would give some other verdict.
  if (c.end == StepEnd::tooLarge) return tooLargeVerdict(c.size);
  const Verdict before = inputVerdict(c.input, to, c.size, alreadyAction);
  switch (c.end) {
    case StepEnd::tooLarge:
    // Both leave the switch and return the input's own verdict, which for a file that is not whole
    // already says what is wrong. The too-large case has returned above and is listed to complete
    // the switch.
    case StepEnd::notWhole: break;
    case StepEnd::copiedExact: return keptVerdict(before, to, outputName);
    case StepEnd::converted: return convertedVerdict(before, to, outputName);
    case StepEnd::writtenAgain: return rewrittenVerdict(to, outputName, c.notExact);
    case StepEnd::stopped: return stoppedVerdict(before, to, c.record);
    case StepEnd::checkFailed:
      return failedVerdict(before, to,
                           "The converted file failed its check (it " +
                               (c.run.outputCreated ? c.difference : std::string("was not made")) +
                               "), so it is not offered. Please report this file.");
    case StepEnd::kelbarFailed: return failedVerdict(before, to, "kelbar could not convert it: " + oneLine(c.run.report));
  }
  return before;
}

}  // namespace kelbar
