// The names of --files-from: a list read whole from a file or from standard input ("-").
#pragma once

#include <string>
#include <vector>

#include "batch/batch_disk.h"

namespace kelbar::batch {

struct NameList {
  std::vector<std::string> names;
  std::string problem;  // why the list gives no names, said after its name; empty when it gives them
  int status = 0;       // the exit status the problem ends the run with: 2 for a list misread, 1 otherwise
};

// The names the list at from gives: one per line (a CR before the line end dropped, as a list
// written on Windows has it), or each ended by NUL; empty entries left out.
NameList readNameList(BatchDisk& disk, const std::string& from, bool nulSeparated);

}  // namespace kelbar::batch
