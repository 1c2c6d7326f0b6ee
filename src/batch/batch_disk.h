// The disk as kelbar-batch uses it: folders listed, files read whole, outputs written under a
// temporary name and renamed to their own without replacing anything. Error values are the
// system's (errno, or a Windows error code); systemReason says them in the system's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelbar::batch {

enum class EntryKind { file, folder, linkedFolder, other, missing };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::other;  // symbolic links followed: a link to a file is a file
};

// What is at the path, following symbolic links (a link to a folder is a folder here).
EntryKind kindOf(const std::string& path, int& error);

// The entries of a folder, "." and ".." left out; nothing when it cannot be listed.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error);

// The same file or folder, whatever name reaches it; nullopt when it cannot be told.
std::optional<std::uint64_t> identityOf(const std::string& path);

struct FileBytes {
  std::vector<std::byte> bytes;
  int error = 0;
  bool openFailed = false;  // the error is the open's, not a read's
  bool tooLarge = false;  // more than the limit: the bytes are not kept
};

// The whole file, as a file on disk: on Windows never a device, whatever its name. A file that
// does not exist gives notFound(error).
FileBytes readWholeFile(const std::string& path, std::size_t limit);
bool notFound(int error);
// What standard input holds from here on.
FileBytes readStandardInput(std::size_t limit);
// The file system has no room left, or the user's quota is spent: no further file can fit.
bool diskFull(int error);

// Creates the folder when it is missing; an existing folder is fine.
int makeFolder(const std::string& path);

// The bytes written to a new file under a name of this process's own in the output's folder,
// closed whole, and its name; on a failure the file is removed again and the name is empty.
struct Temporary {
  std::string path;
  int error = 0;
};
Temporary writeTemporary(const std::string& folder, const std::string& name, const std::vector<std::byte>& bytes);

// Renames the temporary file to path when no file has that name; existsError(error) when one has.
int renameWithoutReplacing(const std::string& temporary, const std::string& path);
bool existsError(int error);
void removeTemporary(const std::string& temporary);

// Memory a file's buffers took is kept for the next file's rather than handed back to the system
// and taken again (each file's few buffers of 150 KB would otherwise cost a page fault per page).
void keepMemoryForReuse();

// Removes every temporary file not yet renamed when the run is interrupted, then lets the process
// end as the interrupt ends it.
void watchInterrupts();

// The system's words for an error value.
std::string systemReason(int error);

// The number of processors.
unsigned processorCount();

}  // namespace kelbar::batch
