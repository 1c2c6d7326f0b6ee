// errno values and their error numbers.
#include <array>
#include <cerrno>

#include "units/system_causes.h"

namespace kelbar::testing {
namespace {

// A row without a third value keeps the empty reason, so just EROFS and ENAMETOOLONG bring a text
// of their own. The array size has to match the rows: too small does not compile, too large adds
// rows of zeros to the walk.
constexpr std::array<Cause, 17> opens{{{ENOENT, 6416}, {ENOTDIR, 6416}, {EEXIST, 6415}, {EACCES, 6414},
                                       {EPERM, 6414}, {EROFS, 6414, "the file system is read-only"}, {EISDIR, 6414}, {ETXTBSY, 6414},
                                       {EMFILE, 6417}, {ENFILE, 6417}, {EINVAL, 6412}, {EIO, 6410},
                                       {ENAMETOOLONG, 6410, "the file name is longer than the system takes"}, {ELOOP, 6410}, {ENOSPC, 6410}, {ENXIO, 6410},
                                       {ENOMEM, 6700}}};
// EACCES and EPERM give 6421 here but 6414 on opening.
constexpr std::array<Cause, 7> writes{{{EACCES, 6421}, {EPERM, 6421}, {ENOSPC, 6422}, {EDQUOT, 6422},
                                       {EFBIG, 6422}, {EPIPE, 6422}, {EIO, 6422}}};

}  // namespace

// The array is static, so the span stays valid.
std::span<const Cause> openCauses() { return opens; }
std::span<const Cause> writeCauses() { return writes; }
int fullDeviceError() { return ENOSPC; }
int ioError() { return EIO; }

}  // namespace kelbar::testing
