// A conversion for the page: kelbar run on bytes in memory, as a fresh process would run it.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

struct PageConversion {
  int status = -1;           // kelbar's exit status
  std::string console;       // standard output, byte for byte
  std::string report;        // standard error: a run-time error report, or nothing
  bool outputCreated = false;
  std::string output;        // the output file's bytes
};

// Runs `kelbar FROM IN.WTH TO OUT.WTH` in the directory, which holds nothing else, with the input's
// bytes as IN.WTH, standard input empty, and standard output and error kept; then removes both
// files. Everything a run leaves behind is reset first, so each run is a new one.
PageConversion convertBytes(std::string_view input, int from, int to, const std::string& directory);

// The same as JSON: status, console, report, outputCreated (the output's bytes are not in it); then
// check, the output inspected as any input is (null unless the run completed and made an output),
// and crc32, the output's CRC-32 for a zip entry.
std::string conversionJson(const PageConversion& conversion);

}  // namespace kelbar
