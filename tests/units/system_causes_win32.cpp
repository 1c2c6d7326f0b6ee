// Windows error codes and their error numbers.
#include <array>
#include <windows.h>

#include "units/system_causes.h"

namespace kelbar::testing {
namespace {

// The ERROR_ macros are constants of type long. Inside braces they convert to int without a
// narrowing error because the compiler can see that each value fits. A row added needs the count
// of 23 raised with it.
constexpr std::array<Cause, 23> opens{{
    {ERROR_FILE_NOT_FOUND, 6416}, {ERROR_PATH_NOT_FOUND, 6416}, {ERROR_INVALID_DRIVE, 6416},
    {ERROR_BAD_NETPATH, 6416},    {ERROR_BAD_NET_NAME, 6416},   {ERROR_FILE_EXISTS, 6415},
    {ERROR_ALREADY_EXISTS, 6415}, {ERROR_ACCESS_DENIED, 6414},  {ERROR_SHARING_VIOLATION, 6414},
    {ERROR_LOCK_VIOLATION, 6414}, {ERROR_WRITE_PROTECT, 6414, "the medium is write-protected"}, {ERROR_TOO_MANY_OPEN_FILES, 6417},
    {ERROR_INVALID_NAME, 6412},   {ERROR_BAD_PATHNAME, 6412},   {ERROR_INVALID_PARAMETER, 6412},
    {ERROR_DIRECTORY, 6412},      {ERROR_NO_UNICODE_TRANSLATION, 6412}, {ERROR_NOT_ENOUGH_MEMORY, 6700},
    {ERROR_OUTOFMEMORY, 6700},    {ERROR_NOT_READY, 6410},      {ERROR_FILENAME_EXCED_RANGE, 6410, "the file name is longer than the system takes"},
    {ERROR_GEN_FAILURE, 6410},    {ERROR_BAD_UNIT, 6416},
}};
// The first three give 6421, though the same codes give 6414 on opening; the four about space or a
// broken pipe give 6422.
constexpr std::array<Cause, 7> writes{{{ERROR_ACCESS_DENIED, 6421}, {ERROR_LOCK_VIOLATION, 6421},
                                       {ERROR_WRITE_PROTECT, 6421}, {ERROR_DISK_FULL, 6422},
                                       {ERROR_HANDLE_DISK_FULL, 6422}, {ERROR_BROKEN_PIPE, 6422},
                                       {ERROR_NO_DATA, 6422}}};

}  // namespace

std::span<const Cause> openCauses() { return opens; }
std::span<const Cause> writeCauses() { return writes; }
int fullDeviceError() { return ERROR_DISK_FULL; }
// This code stands in neither table above, so a test that injects it must bring its own expected
// number.
int ioError() { return ERROR_READ_FAULT; }

}  // namespace kelbar::testing
