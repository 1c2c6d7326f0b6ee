// A file's verdict in words for people: a badge and one sentence with the next step. kelbar-batch's
// report and the page's rows and report say what these functions say; kelbar-inspect's own lines
// (identification_report) give the same findings in its terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "identify/checked_output.h"
#include "identify/identification.h"

namespace kelbar {

// Every state a file can be in, in the order a summary counts them.
// alreadyInLayout: the file is in the layout chosen, so it needs no conversion; alreadyThere: an
// output folder already holds this file's output, byte for byte (kelbar-batch's reruns).
enum class VerdictState {
  converted, ready, alreadyInLayout, failed, damaged, notWeather, tooLarge, refused, unreadable, alreadyThere
};

// "Converted", "Already in layout 3", "Not a weather file", ...; to is the layout chosen, 0 for none.
std::string badgeText(VerdictState state, int to);

struct Verdict {
  VerdictState state = VerdictState::ready;
  std::string badge;
  std::string sentence;
  std::optional<LayoutType> from;  // the layout a conversion reads the file as
  std::string leftOut;             // a whole file's bytes after the 24th record, said of its output
};

// A verdict in a state, with its badge for the layout chosen and the sentence given.
Verdict makeVerdict(VerdictState state, int to, std::string sentence, std::optional<LayoutType> from = std::nullopt);

// The verdict on an identified file of `size` bytes for the layout chosen (0 while none is). A file
// already in that layout gets "It is already in layout N (...): " followed by alreadyAction.
Verdict inputVerdict(const Identification& in, int to, std::uint64_t size,
                     std::string_view alreadyAction = "use it as it is.");

// A file too large to be read at all.
Verdict tooLargeVerdict(std::uint64_t size);

// The outcome of converting a ready file into outputName, checked afterwards.
Verdict convertedVerdict(const Verdict& ready, int to, std::string_view outputName);
// A file already in layout `to`, put unchanged into the output as outputName, checked again first.
Verdict keptVerdict(const Verdict& alreadyInLayout, int to, std::string_view outputName);
// A file in layout `to` that is not exactly as kelbar writes it (it `problem`, in output_check's
// words), converted by kelbar's run into outputName, checked afterwards.
Verdict rewrittenVerdict(int to, std::string_view outputName, std::string_view problem);
// The same file before the conversion: "It is in layout 3 but PROBLEM: ready to convert."
Verdict readyAgainVerdict(int to, std::string_view problem);
// kelbar stopped at a record of the file (which the identification found whole: it changed).
Verdict stoppedVerdict(const Verdict& ready, int to, int record);
// Any other failure, with its reason in a sentence of its own.
Verdict failedVerdict(const Verdict& ready, int to, std::string sentence);

// The page's verdict on a file's end for its download, as outputName; alreadyAction as inputVerdict's.
Verdict downloadVerdict(const CheckedOutput& end, int to, std::string_view outputName, std::string_view alreadyAction);

// kelbar-batch's words for a whole file's step that gave no output: what failed, which follows
// "not converted: " on standard error and, capitalised, begins the report's sentence; then the rest of
// that sentence.
struct FailureWords {
  std::string what, next;
};
FailureWords batchStepFailure(const CheckedOutput& end);

// The text with its first letter a capital, as a sentence starts.
std::string withCapital(std::string text);

// In words: "1,234", "1,234 bytes", "1.2 KB", "15 MB".
std::string numberText(std::uint64_t n);
std::string countText(std::uint64_t n, std::string_view one, std::string_view many);
std::string sizeText(std::uint64_t bytes);

}  // namespace kelbar
