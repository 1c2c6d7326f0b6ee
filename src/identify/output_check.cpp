// The exact-output test: the first way a file differs from kelbar's own output. The size is tried
// last: most differences change it too, and the checks before it say which one it is.
#include "identify/output_check.h"

#include "convert/weather_record.h"

namespace kelbar {

std::uint64_t exactFileSize(LayoutType layout) {
  constexpr std::uint64_t records = weatherRecordsPerFile, body = weatherRecordSize;
  switch (layout) {
    case LayoutType::liantRm:
    case LayoutType::microway: return records * (4 + body + 4);
    case LayoutType::microsoft: {
      // Each record's blocks of at most 128 bytes, each framed by a length byte on both sides.
      const std::uint64_t blocks = (body + 127) / 128;
      return 1 + records * (body + 2 * blocks) + 1;
    }
    case LayoutType::lahey: return 1 + records * (2 + body + 2);
  }
  return 0;
}

std::string differenceFromExact(const Identification& file, std::string_view fileBodies, std::uint64_t size,
                                LayoutType to, std::string_view inputBodies) {
  const std::string in = "layout " + std::to_string(static_cast<int>(to));
  if (!file.wholeLayout) return "is not a whole file in " + in;
  if (*file.wholeLayout != to) return "is in layout " + std::to_string(static_cast<int>(*file.wholeLayout)) + ", not " + in;
  if (fileBodies != inputBodies) return "holds other weather data than the input";
  if (!file.longRecords.empty()) return "has records longer than 6200 bytes, which kelbar cuts to 6200";
  if (file.afterRecords.kind != FollowingKind::nothing) return "has bytes after its 24th record, which kelbar leaves out";
  const std::uint64_t exact = exactFileSize(to);
  if (to == LayoutType::microsoft && size + 1 == exact)
    return "lacks the end marker 82 that ends a layout-3 file, which kelbar writes";
  if (size != exact) return "is not framed as kelbar frames " + in;
  return {};
}

ExactCheck checkExact(std::vector<std::byte>& bytes, LayoutType to, std::string_view inputBodies) {
  ExactCheck c;
  c.identification = identifyBytes(bytes, &c.bodies);
  c.problem = differenceFromExact(c.identification, c.bodies, bytes.size(), to, inputBodies);
  return c;
}

}  // namespace kelbar
