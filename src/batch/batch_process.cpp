// The mark of this machine, the same on every system.
#include <cstdint>
#include <cstdio>

#include "batch/batch_process.h"

namespace kelbar::batch {

std::string hostMark() {
  // Once for the process: every temporary name of a run carries the same mark.
  static const std::string mark = [] {
    const std::string name = machineName();
    if (name.empty()) return std::string("host");
    // Eight hexadecimal digits of the name's FNV-1a hash: no '-', no '.', the same each run.
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return std::string(text);
  }();
  return mark;
}

}  // namespace kelbar::batch
