// What the page shows of a file: kelbar-inspect's verdict on its bytes, and the verdict's words, as
// JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "identify/identification.h"
#include "identify/verdict_words.h"

namespace kelbar {

// The page's words for a file already in the layout chosen: it goes into the download as it is.
inline constexpr std::string_view alreadyInDownload = "put in the download unchanged.";

// A verdict as JSON: {state, badge, sentence, leftOut, from}, from null when no layout reads it.
std::string verdictJson(const Verdict& verdict);

// The file's bytes are inspected in memory; name is used only in the report text. Fields: tooLong,
// problem, whole, leadMatch, failedRecord, fault, faultKind ("endOfFile", "markerMismatch",
// "shortRecord", "damagedBlock", "readFailed" or ""), leadBytes, goesOn, after, header {name, year,
// latitude, longitude, timeZone, fileType}, report; verdict, the verdict for any layout chosen but
// the file's own (or none), and already, the verdict when the layout chosen is the file's own (null
// unless the file is whole). after, for a whole file (else null): {kind, bytes}, kind one of
// "nothing", "furtherRecord", "cutRecord", "otherBytes", "afterEndMarker"; bytes follow the 24th
// record, a layout-3 end marker right after it not counted. goesOn: kind is not "nothing".
std::string inspectionJson(std::string_view name, std::string_view bytes);

// A file of `size` bytes too large to be read at all: {"tooLong":true,"verdict":...}.
std::string tooLargeJson(std::uint64_t size);

}  // namespace kelbar
