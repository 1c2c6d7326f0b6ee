// Inspection of a file or a stream.
#include "identify/inspected_file.h"

#include <vector>

#include "frame/platform.h"
#include "frame/system_errors.h"
#include "identify/named_pipe.h"
#include "identify/read_only_file_system.h"
#include "units/memory_file_system.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

// The whole stream, or nothing when it fails or runs past the limit.
InspectedFile inspectStream(FileSystem& fs, int fd, const std::string& path, MemoryFileSystem::Bytes start = {}) {
  InspectedFile result;
  MemoryFileSystem copy;
  // Kept under a name that no device name matches, so that the units open the copy itself: on
  // Windows a stream may come from a device name (NUL, nul.wth, CON), which they would take for
  // the device again.
  const std::string copyName = "./" + path;
  MemoryFileSystem::Bytes& bytes = copy.files[copyName] = std::move(start);
  std::vector<std::byte> chunk(65536);
  for (;;) {
    const SystemResult r = fs.read(fd, chunk.data(), chunk.size());
    if (!r.ok()) {
      result.identification.problem = readFailureCondition(r.error);
      return result;
    }
    if (r.value == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + r.value);
    if (bytes.size() > streamLimit) {
      result.streamTooLong = true;
      return result;
    }
  }
  NoFileNamePrompt prompt;
  UnitTable table(copy, prompt);
  result.identification = identifyFile(table, copyName);
  return result;
}

}  // namespace

InspectedFile inspectFile(FileSystem& system, const std::string& path) {
  ReadOnlyFileSystem fs(system);
  NamedPipeOpening pipe = openNamedPipe(systemPath(path));
  if (pipe.isPipe) {
    InspectedFile result;
    if (pipe.error != 0) {
      result.identification.problem = openFailureCondition(pipe.error);
    } else if (!pipe.writer) {
      result.pipeWithoutWriter = true;
    } else {
      result = inspectStream(fs, pipe.fd, path, std::move(pipe.taken));
      fs.close(pipe.fd);
    }
    return result;
  }
  const SystemResult opened = fs.open(path, Access::readOnly, false);
  if (opened.ok()) {
    const int fd = static_cast<int>(opened.value);
    const SystemResult moved = fs.rewind(fd);
    if (!moved.ok() && moved.error == systemError(SystemErrorKind::notPositionable)) {
      InspectedFile result = inspectStream(fs, fd, path);
      fs.close(fd);
      return result;
    }
    fs.close(fd);
  }
  // A file that does not open is left to the identification, which names the reason.
  NoFileNamePrompt prompt;
  UnitTable table(fs, prompt);
  return {identifyFile(table, path)};
}

InspectedFile inspectStandardInput(FileSystem& system) {
  ReadOnlyFileSystem fs(system);
  return inspectStream(fs, platform::standardInput, "-");
}

}  // namespace kelbar
