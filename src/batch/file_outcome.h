// What became of one file of a run, and how it is said: the reason on standard error in
// kelbar-inspect's words, the row of the report in the verdict words.
#pragma once

#include <optional>
#include <string>

#include "identify/identification.h"
#include "identify/identification_report.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {

enum class OutcomeKind {
  converted,     // written, checked and renamed to its name
  copied,        // already in the layout: copied unchanged, checked and renamed
  alreadyThere,  // its output name holds a whole file in the layout already
  notConverted,  // any reason: the file, its output's place, the disk
  notStarted,    // the disk was full before its turn
};

struct FileOutcome {
  OutcomeKind kind = OutcomeKind::notStarted;
  std::string reason;  // for notConverted: "PATH: " comes before it
  Verdict verdict;     // the report's verdict and details
  std::optional<int> inputLayout;
  std::optional<HeaderTexts> header;
  std::string outputShown;  // the output's name as the report gives it
  bool diskFull = false;    // the write failed for want of space
};

struct Settings {
  int to = 0;
  std::string into;
};

// Converts, copies or refuses one file, from its path to its output below settings.into.
FileOutcome convertFile(const std::string& path, const std::string& output, const Settings& settings);

// The outcome of a file whose output name another input took first.
FileOutcome clashOutcome(const std::string& output, const std::string& otherInput);
// The outcome of a file left for a full disk.
FileOutcome notStartedOutcome();

}  // namespace kelbar::batch
