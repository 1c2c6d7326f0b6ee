// Page conversions. The page's C++ runs on the browser's POSIX layer (emscripten's in-memory file
// system): the run's standard streams are files of that system for as long as it lasts, and the
// end of the run comes back here as an exception instead of ending the page.
#include "web/page_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include "convert/fresh_run.h"
#include "convert/run_conversion.h"
#include "web/json_text.h"
#include "web/page_inspection.h"
#include "web/page_texts.h"

namespace kelbar {
namespace {

struct RunEnded {
  int status;
};

[[noreturn]] void endByThrowing(int status) { throw RunEnded{status}; }

bool writeAll(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0 && ok;
}

bool readAll(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return true;
}

// Standard input, output and error of the run, put back as they were afterwards.
class RedirectedStreams {
 public:
  RedirectedStreams(const std::string& out, const std::string& err) {
    for (int fd = 0; fd <= 2; ++fd) saved_[fd] = ::dup(fd);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int replacement[3] = {in, o, e};
    for (int fd = 0; fd <= 2; ++fd) {
      if (replacement[fd] >= 0) ::dup2(replacement[fd], fd);
      if (replacement[fd] > 2) ::close(replacement[fd]);
    }
  }
  ~RedirectedStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
      if (saved_[fd] < 0) continue;
      ::dup2(saved_[fd], fd);
      ::close(saved_[fd]);
    }
  }
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;

 private:
  int saved_[3] = {-1, -1, -1};
};

}  // namespace

PageConversion convertBytes(std::string_view input, int from, int to, const std::string& directory) {
  PageConversion result;
  const std::string in = directory + "/IN.WTH", out = directory + "/OUT.WTH";
  const std::string console = directory + "/stdout", report = directory + "/stderr";
  ::unlink(out.c_str());
  if (!writeAll(in, input)) return result;

  char previous[4096];
  const bool hadDirectory = ::getcwd(previous, sizeof previous) != nullptr;
  if (::chdir(directory.c_str()) != 0) return result;
  const std::string fromText = std::to_string(from), toText = std::to_string(to);
  {
    RedirectedStreams streams(console, report);
    startFreshRun({"kelbar", fromText, "IN.WTH", toText, "OUT.WTH"}, &endByThrowing);
    try {
      runConversion();
    } catch (const RunEnded& end) {
      result.status = end.status;
    }
  }
  if (hadDirectory) (void)::chdir(previous);

  readAll(console, result.console);
  readAll(report, result.report);
  result.outputCreated = readAll(out, result.output);
  for (const std::string& path : {in, out, console, report}) ::unlink(path.c_str());
  return result;
}

std::string conversionJson(const PageConversion& c) {
  const bool completed = c.status == 0 && c.outputCreated;
  return R"({"status":)" + std::to_string(c.status) + R"(,"console":)" + jsonString(c.console) +
         R"(,"report":)" + jsonString(c.report) + R"(,"outputCreated":)" + (c.outputCreated ? "true" : "false") +
         R"(,"check":)" + (completed ? inspectionJson("OUT.WTH", c.output) : "null") +
         R"(,"crc32":)" + std::to_string(crc32(c.output)) + "}";
}

}  // namespace kelbar
