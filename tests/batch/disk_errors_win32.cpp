// The disk in memory's errors as Windows error codes, so that the run says them as it says the
// system's.
#include <windows.h>

#include "batch/disk_errors.h"

namespace kelbar::batch::testing {

int noSuchFile() { return ERROR_FILE_NOT_FOUND; }
int permissionDenied() { return ERROR_ACCESS_DENIED; }
int diskFullError() { return ERROR_DISK_FULL; }
int nameTaken() { return ERROR_FILE_EXISTS; }
int ioFailure() { return ERROR_GEN_FAILURE; }
int notAFolderError() { return ERROR_DIRECTORY; }

}  // namespace kelbar::batch::testing
