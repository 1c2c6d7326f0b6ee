// The system's error values that the disk in memory gives, as each platform has them.
#pragma once

namespace kelbar::batch::testing {

int noSuchFile();
int permissionDenied();
int diskFullError();
int nameTaken();
int ioFailure();
int notAFolderError();  // a file stands where a folder goes

}  // namespace kelbar::batch::testing
