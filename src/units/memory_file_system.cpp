// Memory file system: every call answers as the disk would, with the same error values.
#include "units/memory_file_system.h"

#include <algorithm>

#include "frame/system_errors.h"

namespace kelbar {

// Serves a unit's file calls from byte vectors keyed by name. Opening records a position and an
// access mode under a new handle, so handles on one file move independently yet see the same
// bytes. Reads, loans and writes advance that position, and a write first goes through toWrite,
// which sets aside a buffer that has bytes lent.
SystemResult MemoryFileSystem::open(const std::string& path, Access access, bool createNew) {
  const bool exists = files.count(path) != 0;
  if (createNew && exists) return {0, systemError(SystemErrorKind::exists), true};
  if (!createNew && !exists) return {0, systemError(SystemErrorKind::notFound)};
  if (createNew) files[path].reserve(createdRoom);
  const int handle = nextHandle_++;
  open_[handle] = {path, 0, access};
  return {handle, 0};
}

SystemResult MemoryFileSystem::read(int fd, std::byte* buffer, std::size_t size) {
  const auto it = open_.find(fd);
  if (it == open_.end() || it->second.access == Access::writeOnly) return {0, systemError(SystemErrorKind::badHandle)};
  OpenFile& f = it->second;
  const Bytes& data = files.at(f.path);
  // With 10 bytes, position 8 and size 5, n is 2; at the end it is 0, returned without an error.
  const std::size_t n = std::min(size, data.size() - std::min(f.position, data.size()));
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(f.position), n, buffer);
  f.position += n;
  return {static_cast<long>(n), 0};
}

SystemResult MemoryFileSystem::write(int fd, const std::byte* buffer, std::size_t size) {
  const auto it = open_.find(fd);
  if (it == open_.end() || it->second.access == Access::readOnly) return {0, systemError(SystemErrorKind::badHandle)};
  OpenFile& f = it->second;
  Bytes& data = toWrite(f.path);
  // Bytes past the end are appended, not zeroed first.
  const std::size_t over = std::min(size, data.size() - std::min(f.position, data.size()));
  // In a 10-byte file at position 8, writing 5 bytes overwrites 2 here and appends 3 below.
  std::copy_n(buffer, over, data.begin() + static_cast<std::ptrdiff_t>(std::min(f.position, data.size())));
  if (data.size() < f.position) data.resize(f.position);
  data.insert(data.end(), buffer + over, buffer + size);
  f.position += size;
  return {static_cast<long>(size), 0};
}

std::optional<std::span<const std::byte>> MemoryFileSystem::lend(int fd, std::size_t size) {
  const auto it = open_.find(fd);
  if (it == open_.end() || it->second.access == Access::writeOnly) return std::nullopt;
  OpenFile& f = it->second;
  const Bytes& data = files.at(f.path);
  // At the end of the file the span is empty; nullopt is kept for a handle that cannot read.
  const std::size_t at = std::min(f.position, data.size());
  const std::size_t n = std::min(size, data.size() - at);
  f.position += n;
  f.lent = true;
  return std::span<const std::byte>(data.data() + at, n);
}

MemoryFileSystem::Bytes& MemoryFileSystem::toWrite(const std::string& path) {
  Bytes& data = files.at(path);
  bool lent = false;
  for (auto& [handle, f] : open_)
    if (f.path == path && f.lent) {
      lent = true;
      // Earlier loans will point into the kept buffer, so later writes need no further copy until
      // lend is called again.
      f.lent = false;
    }
  if (lent) {
    // Moving hands over the allocation itself, so lent spans stay valid, even when kept_ grows;
    // the file then continues in a fresh copy.
    kept_.push_back(std::move(data));
    data = kept_.back();
  }
  return data;
}

SystemResult MemoryFileSystem::rewind(int fd) {
  const auto it = open_.find(fd);
  if (it == open_.end()) return {0, systemError(SystemErrorKind::badHandle)};
  it->second.position = 0;
  return {};
}

SystemResult MemoryFileSystem::close(int fd) {
  if (open_.erase(fd) == 0) return {0, systemError(SystemErrorKind::badHandle)};
  return {};
}

}  // namespace kelbar
