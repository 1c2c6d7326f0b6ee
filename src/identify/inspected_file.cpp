// Inspection of a file or a stream.
#include "identify/inspected_file.h"

#include <vector>

#include "frame/ascii_text.h"
#include "frame/platform.h"
#include "frame/system_errors.h"
#include "identify/named_pipe.h"
#include "identify/read_only_file_system.h"
#include "units/memory_file_system.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

// The whole stream, or nothing when it fails or runs past the limit. The copy is identified under
// a name of its own, which no device name matches (on Windows a stream may come from NUL or CON).
InspectedFile inspectStream(FileSystem& fs, int fd, MemoryFileSystem::Bytes bytes = {}) {
  InspectedFile result;
  std::vector<std::byte> chunk(65536);
  for (;;) {
    const SystemResult r = fs.read(fd, chunk.data(), chunk.size());
    if (!r.ok()) {
      result.identification.problem = readFailureCondition(r.error);
      return result;
    }
    if (r.value == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + r.value);
    if (bytes.size() > wholeFileLimit) {
      result.streamTooLong = true;
      return result;
    }
  }
  result.identification = identifyBytes(bytes);
  return result;
}

// The units take a name without the blanks around it, as kelbar's OPEN does, but a name with a
// folder in it ends in a blank only as the name of a file on disk (one a wildcard listed): the
// units are given another name for it, which this layer opens as the path itself.
class FileUnderAlias final : public FileSystem {
 public:
  FileUnderAlias(FileSystem& underlying, std::string path) : fs_(underlying), path_(std::move(path)) {}
  // A name the units keep as it stands and never take for a device (it has a folder in it).
  static std::string alias() { return std::string("inspected") + platform::pathSeparators[0] + "file"; }

  SystemResult open(const std::string& path, Access access, bool createNew) override {
    return fs_.open(path == alias() ? path_ : path, access, createNew);
  }
  SystemResult read(int fd, std::byte* buffer, std::size_t size) override { return fs_.read(fd, buffer, size); }
  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override { return fs_.write(fd, buffer, size); }
  SystemResult rewind(int fd) override { return fs_.rewind(fd); }
  SystemResult close(int fd) override { return fs_.close(fd); }
  std::string currentDirectory() override { return fs_.currentDirectory(); }
  std::string fullPathName(const std::string& name) override { return fs_.fullPathName(name == alias() ? path_ : name); }

 private:
  FileSystem& fs_;
  std::string path_;
};

}  // namespace

InspectedFile inspectFile(FileSystem& system, const std::string& path) {
  ReadOnlyFileSystem fs(system);
  NamedPipeOpening pipe = openNamedPipe(systemPath(path));
  if (pipe.isFolder) {
    InspectedFile result;
    result.isFolder = true;
    return result;
  }
  if (pipe.isPipe) {
    InspectedFile result;
    if (pipe.error != 0) {
      result.identification.problem = openFailureCondition(pipe.error);
    } else if (!pipe.writerCame) {
      result.pipeWithoutWriter = true;
    } else {
      result = inspectStream(fs, pipe.fd, std::move(pipe.taken));
      fs.close(pipe.fd);
    }
    return result;
  }
  const SystemResult opened = fs.open(path, Access::readOnly, false);
  if (opened.ok()) {
    const int fd = static_cast<int>(opened.value);
    const SystemResult moved = fs.rewind(fd);
    if (!moved.ok() && moved.error == systemError(SystemErrorKind::notPositionable)) {
      InspectedFile result = inspectStream(fs, fd);
      fs.close(fd);
      return result;
    }
    fs.close(fd);
  }
  // A file that does not open is left to the identification, which names the reason.
  NoFileNamePrompt prompt;
  const bool blankAtAnEnd = trimBlanks(path).size() != path.size();
  if (blankAtAnEnd && path.find_first_of(platform::pathSeparators) != std::string::npos) {
    FileUnderAlias aliased(fs, path);
    UnitTable table(aliased, prompt);
    return {identifyFile(table, FileUnderAlias::alias())};
  }
  UnitTable table(fs, prompt);
  return {identifyFile(table, path)};
}

InspectedFile inspectStandardInput(FileSystem& system) {
  ReadOnlyFileSystem fs(system);
  return inspectStream(fs, platform::standardInput);
}

}  // namespace kelbar
