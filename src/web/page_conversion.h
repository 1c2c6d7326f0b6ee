// A file's part in the page's download: kelbar run on its bytes in memory, as a fresh process would
// run it, or the file itself when it already is kelbar's bytes in the layout chosen; either checked
// before it is offered.
#pragma once

#include <string>
#include <string_view>

#include "identify/verdict_words.h"

namespace kelbar {

struct PageConversion {
  int status = -1;           // kelbar's exit status
  std::string console;       // standard output, byte for byte
  std::string report;        // standard error: a run-time error report, or nothing
  bool outputCreated = false;
  std::string output;        // the output file's bytes
};

// Runs `kelbar FROM IN.WTH TO OUT.WTH` with the input's bytes as IN.WTH, no other file and an empty
// standard input, keeping its standard output and error; nothing reaches the page's own streams.
PageConversion convertBytes(std::string_view input, int from, int to);

struct PageOutcome {
  Verdict verdict;       // converted, alreadyInLayout (kept), failed, or the input's own verdict
  bool ran = false;      // kelbar ran: run holds what it printed and how it ended (its output is
  PageConversion run;    // not kept there: an output offered is `output`)
  bool offered = false;  // output goes into the download
  std::string output;    // what goes into the download under outputName
};

// The outcome of a file for the download, as outputName, in layout `to`: the checked-output step
// that kelbar-batch takes too (identify/checked_output), with a damaged file run as well, so that what
// kelbar printed of it is at hand (it is never offered), and its end said in the download's names.
PageOutcome pageOutcome(std::string_view input, int to, std::string_view outputName);

// The outcome as JSON: verdict, offered, ran, status, console, report, crc32 (of the output, for a
// zip entry). The output's bytes are not in it.
std::string outcomeJson(const PageOutcome& outcome);

}  // namespace kelbar
