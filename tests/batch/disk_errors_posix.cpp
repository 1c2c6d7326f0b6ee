// The disk in memory's errors as errno values, so that the run says them as it says the system's.
#include <cerrno>

#include "batch/disk_errors.h"

namespace kelbar::batch::testing {

int noSuchFile() { return ENOENT; }
int permissionDenied() { return EACCES; }
int diskFullError() { return ENOSPC; }
int nameTaken() { return EEXIST; }
int ioFailure() { return EIO; }
int notAFolderError() { return ENOTDIR; }

}  // namespace kelbar::batch::testing
