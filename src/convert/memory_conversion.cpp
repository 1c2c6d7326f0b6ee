// Conversions in memory: the run's files are a memory file system, its streams two strings, and its
// end comes back here as an exception instead of ending the process.
#include "convert/memory_conversion.h"

#include "convert/conversion_run.h"
#include "convert/run_conversion.h"
#include "frame/platform.h"
#include "frame/run_streams.h"
#include "units/file_name_prompt.h"
#include "units/memory_file_system.h"

namespace kelbar {
namespace {

struct RunEnded {
  int status;
};

[[noreturn]] void leaveByThrowing(int status) { throw RunEnded{status}; }

class KeptStreams final : public RunStreams {
 public:
  explicit KeptStreams(MemoryConversion& into) : into_(into) {}
  WriteOutcome write(int stream, const void* bytes, std::size_t size) override {
    std::string& text = stream == platform::standardError ? into_.report : into_.console;
    text.append(static_cast<const char*>(bytes), size);
    return {size, 0};
  }

 private:
  MemoryConversion& into_;
};

}  // namespace

MemoryConversion convertInMemory(std::vector<std::byte> input, LayoutType from, LayoutType to) {
  MemoryConversion result;
  MemoryFileSystem files;
  // An output about the input's size, written a transfer buffer at a time, is never moved.
  files.createdRoom = input.size() + transferBufferSize;
  files.files[std::string(memoryInputName)] = std::move(input);
  {
    KeptStreams streams(result);
    NoFileNamePrompt prompt;
    ConversionRun run({"kelbar", std::to_string(static_cast<int>(from)), std::string(memoryInputName), std::to_string(static_cast<int>(to)),
                       "OUT.WTH"},
                      {.streams = &streams, .leave = &leaveByThrowing}, {.fileSystem = &files, .prompt = &prompt});
    RunGuard installed(run);
    try {
      runConversion();
    } catch (const RunEnded& end) {
      result.status = end.status;
    }
  }  // the run goes here, and with it everything it set up on this thread
  const auto out = files.files.find("OUT.WTH");
  result.outputCreated = out != files.files.end();
  if (result.outputCreated) result.output = std::move(out->second);
  return result;
}

}  // namespace kelbar
