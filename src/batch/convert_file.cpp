// One file of a run: read whole, identified as kelbar-inspect identifies it, converted as kelbar
// converts it (or copied when it is in the layout already), written under a temporary name, read
// back and identified again, and only then given its name.
#include <vector>

#include "batch/batch_disk.h"
#include "batch/file_outcome.h"
#include "batch/batch_paths.h"
#include "convert/memory_conversion.h"
#include "frame/platform.h"
#include "frame/system_errors.h"
#include "identify/inspected_file.h"
#include "identify/shown_name.h"

namespace kelbar::batch {
namespace {

using Bytes = std::vector<std::byte>;

struct Examined {
  Identification identification;
  std::string bodies;  // the 24 record bodies of a whole file, in order
};

Examined examine(Bytes& bytes) {
  Examined e;
  e.identification = identifyBytes(bytes, &e.bodies);
  return e;
}

// The folder part of a relative output name, and its last component.
std::pair<std::string, std::string> split(const std::string& output) {
  const std::size_t at = output.find_last_of(platform::pathSeparators[0]);
  if (at == std::string::npos) return {"", output};
  return {output.substr(0, at), output.substr(at + 1)};
}

// Each folder on the way to the output, below the output folder, from the top down.
int makeFolders(const std::string& into, const std::string& below) {
  for (std::size_t end = 0; !below.empty() && end != std::string::npos;) {
    end = below.find(platform::pathSeparators[0], end + 1);
    if (const int error = makeFolder(joinedPath(into, below.substr(0, end))); error != 0) return error;
  }
  return 0;
}

// The first line of kelbar-inspect's report on a file that is not whole, without the name.
std::string inspectReason(const Identification& in) {
  std::string line = identificationReport("", in);
  if (line.starts_with(": ")) line.erase(0, 2);
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

FileOutcome notConverted(std::string reason, Verdict verdict) {
  FileOutcome o;
  o.kind = OutcomeKind::notConverted;
  o.reason = std::move(reason);
  o.verdict = std::move(verdict);
  return o;
}

std::string layoutNumber(int to) { return "layout " + std::to_string(to); }

}  // namespace

FileOutcome convertFile(const std::string& path, const std::string& output, const Settings& s) {
  const int to = s.to;
  FileBytes input = readWholeFile(path, streamLimit);
  if (input.tooLarge)
    return notConverted("larger than 16 MiB, more than any weather file", tooLargeVerdict(streamLimit + 1));
  if (input.error != 0) {
    // In kelbar-inspect's words: why the file did not open, or why a read failed.
    const std::string reason(errorMessage(input.openFailed ? openFailureCondition(input.error)
                                                           : readFailureCondition(input.error)));
    return notConverted(reason, makeVerdict(VerdictState::unreadable, to, "It could not be read: " + reason + "."));
  }
  const std::uint64_t size = input.bytes.size();
  const Examined in = examine(input.bytes);
  const Identification& id = in.identification;
  FileOutcome o;
  if (id.whole || (id.leadMatch && id.failedRecord > 1)) o.header = headerTexts(id.first);
  if (id.whole) o.inputLayout = static_cast<int>(*id.whole);
  const Verdict verdict = inputVerdict(id, to, size, "copied unchanged.");
  if (!id.whole) {
    FileOutcome refused = notConverted(inspectReason(id), verdict);
    refused.header = o.header;
    return refused;
  }

  const std::string outputPath = joinedPath(s.into, output);
  o.outputShown = outputPath;
  const std::string shownOutput = shownName(outputPath);
  const auto [below, name] = split(output);
  const std::string folder = below.empty() ? s.into : joinedPath(s.into, below);
  // A failure said once: "not converted: WHAT" on standard error; in the report "WHAT" as a
  // sentence, then what the user can do.
  const auto failed = [&](const std::string& what, std::string_view next, int error = 0) {
    FileOutcome f = notConverted("not converted: " + what, failedVerdict(verdict, to, withCapital(what) + std::string(next)));
    f.header = o.header;
    f.inputLayout = o.inputLayout;
    f.outputShown = o.outputShown;
    f.diskFull = diskFull(error);
    return f;
  };

  // An output name that exists is never replaced: done when it holds the file in the layout.
  FileBytes existing = readWholeFile(outputPath, streamLimit);
  if (existing.error == 0 || !notFound(existing.error)) {
    const Examined there = existing.error == 0 && !existing.tooLarge ? examine(existing.bytes) : Examined{};
    if (there.identification.whole && static_cast<int>(*there.identification.whole) == to) {
      o.kind = OutcomeKind::alreadyThere;
      o.verdict = makeVerdict(VerdictState::converted, to,
                              "Already there: " + shownOutput + " is a whole file in " + layoutNumber(to) +
                                  ", left as it is.",
                              id.whole);
      return o;
    }
    return failed(shownOutput + " exists and is not a whole file in " + layoutNumber(to),
                  ": it was left as it is. Move it away, then run the same command again.");
  }

  Bytes converted;
  const bool copy = static_cast<int>(*id.whole) == to;
  if (copy) {
    converted = std::move(input.bytes);
  } else {
    MemoryConversion run = convertInMemory(std::move(input.bytes), *id.whole, static_cast<LayoutType>(to));
    if (run.status != 0 || !run.outputCreated)
      return failed("the conversion ended with status " + std::to_string(run.status),
                    ". kelbar printed: " + (run.report.empty() ? run.console : run.report));
    converted = std::move(run.output);
  }

  if (const int error = makeFolders(s.into, below); error != 0)
    return failed("its folder " + shownName(folder) + " could not be made: " + systemReason(error), ".", error);
  const Temporary written = writeTemporary(folder, name, converted);
  if (written.error != 0)
    return failed(shownOutput + " could not be written: " + systemReason(written.error), ".", written.error);

  // Read back from the disk and identified again: whole, in the layout, the input's record bodies.
  FileBytes back = readWholeFile(written.path, streamLimit);
  std::string problem;
  if (back.error != 0 || back.tooLarge) {
    problem = back.error != 0 ? "it could not be read back: " + systemReason(back.error) : "it grew on the disk";
  } else if (back.bytes != converted) {
    problem = "the bytes read back differ from those written";
  } else {
    const Examined check = examine(back.bytes);
    if (!check.identification.whole || static_cast<int>(*check.identification.whole) != to)
      problem = "it is not a whole file in " + layoutNumber(to);
    else if (check.bodies != in.bodies)
      problem = "its records differ from the input's";
  }
  if (!problem.empty()) {
    removeTemporary(written.path);
    return failed("the output failed its check (" + problem + ")", ", so it was removed. Please report this file.");
  }

  if (const int error = renameWithoutReplacing(written.path, outputPath); error != 0) {
    removeTemporary(written.path);
    if (existsError(error)) return failed(shownOutput + " appeared while it was converted", ": it was left as it is.");
    return failed(shownOutput + " could not be named: " + systemReason(error), ".");
  }
  o.kind = copy ? OutcomeKind::copied : OutcomeKind::converted;
  o.verdict = copy ? verdict : convertedVerdict(verdict, to, shownOutput);
  return o;
}

FileOutcome clashOutcome(const std::string& output, const std::string& otherInput) {
  FileOutcome o = notConverted("not converted: its output " + shownName(output) + " is that of " + shownName(otherInput),
                               {});
  o.verdict = makeVerdict(VerdictState::failed, 0,
                          "Its output name " + shownName(output) + " is also that of " + shownName(otherInput) +
                              ", which came first. Convert it into another folder.");
  o.outputShown = output;
  return o;
}

FileOutcome notStartedOutcome() {
  FileOutcome o;
  o.kind = OutcomeKind::notStarted;
  o.verdict = makeVerdict(VerdictState::failed, 0,
                          "Not started: the disk was full. Make room, then run the same command again.");
  return o;
}

}  // namespace kelbar::batch
