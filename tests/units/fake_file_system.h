// An in-memory file system for unit tests: records every call, and fails on demand.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/system_errors.h"
#include "units/file_name_prompt.h"
#include "units/file_system.h"
#include "units/system_causes.h"

namespace kelbar::testing {

using Bytes = std::vector<std::byte>;

inline Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

class FakeFileSystem final : public FileSystem {
 public:
  struct Call {
    std::string kind;  // open, read, write, rewind, close, cwd
    std::size_t size = 0;
    bool operator==(const Call&) const = default;
  };

  std::map<std::string, Bytes> files;
  std::set<std::string> readOnly;            // opening these for writing is refused
  std::map<std::string, int> openErrors;     // every attempt on this path fails with the errno
  std::set<std::string> vanishing;           // removed by another process as soon as an attempt finds it
  std::optional<std::size_t> spaceLeft;      // bytes that still fit on the device
  int writeError = 0;                        // every write fails with this errno
  int readError = 0;                         // every read fails with this errno
  int closeError = 0;                        // every close fails with this errno; the file is closed all the same
  std::string cwd = "/home/user";
  std::vector<Call> calls;

  SystemResult open(const std::string& path, Access access, bool createNew) override {
    calls.push_back({"open", 0});
    if (auto it = openErrors.find(path); it != openErrors.end()) return {0, it->second};
    const bool exists = files.count(path) != 0;
    if (createNew && exists) {
      if (vanishing.erase(path)) files.erase(path);
      return {0, systemError(SystemErrorKind::exists), true};
    }
    if (!createNew && !exists) return {0, systemError(SystemErrorKind::notFound)};
    if (access != Access::readOnly && readOnly.count(path)) return {0, systemError(SystemErrorKind::accessDenied)};
    if (createNew) files[path];
    const int fd = nextFd_++;
    open_[fd] = {path, 0, access};
    return {fd, 0};
  }

  SystemResult read(int fd, std::byte* buffer, std::size_t size) override {
    calls.push_back({"read", size});
    if (readError) return {0, readError};
    auto& f = open_.at(fd);
    const Bytes& data = files.at(f.path);
    const std::size_t n = std::min(size, data.size() - std::min(f.position, data.size()));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(f.position), n, buffer);
    f.position += n;
    return {static_cast<long>(n), 0};
  }

  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override {
    calls.push_back({"write", size});
    if (writeError) return {0, writeError};
    auto& f = open_.at(fd);
    if (f.access == Access::readOnly) return {0, systemError(SystemErrorKind::badHandle)};
    std::size_t n = size;
    if (spaceLeft) {
      if (*spaceLeft == 0) return {0, fullDeviceError()};
      n = std::min(n, *spaceLeft);
      *spaceLeft -= n;
    }
    Bytes& data = files.at(f.path);
    if (data.size() < f.position + n) data.resize(f.position + n);
    std::copy_n(buffer, n, data.begin() + static_cast<std::ptrdiff_t>(f.position));
    f.position += n;
    return {static_cast<long>(n), 0};
  }

  SystemResult rewind(int fd) override {
    calls.push_back({"rewind", 0});
    open_.at(fd).position = 0;
    return {};
  }

  SystemResult close(int fd) override {
    calls.push_back({"close", 0});
    open_.erase(fd);
    return {0, closeError};
  }

  std::string currentDirectory() override {
    calls.push_back({"cwd", 0});
    return cwd;
  }

  std::size_t openCount() const { return open_.size(); }
  Access accessOf(int fd) const { return open_.at(fd).access; }

  std::vector<Call> callsOf(const std::string& kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }

 private:
  struct OpenFile {
    std::string path;
    std::size_t position;
    Access access;
  };
  std::map<int, OpenFile> open_;
  int nextFd_ = 3;
};

// Answers prompts from a script of lines and records what was shown.
class ScriptedPrompt final : public FileNamePrompt {
 public:
  std::vector<std::string> answers;
  std::string shown;
  int lineEnds = 0;

  void endPendingLine() override { ++lineEnds; }
  void show(std::string_view text) override { shown += text; }
  std::optional<std::string> readLine() override {
    if (next_ == answers.size()) return std::nullopt;
    return answers[next_++];
  }

 private:
  std::size_t next_ = 0;
};

}  // namespace kelbar::testing
