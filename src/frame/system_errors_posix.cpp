// errno values translated into error numbers: the one place where they are told apart.
#include "frame/system_errors.h"

#include <cerrno>

namespace kelbar {

ErrorCondition openFailureCondition(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCondition::fileNotFound;
    case EEXIST:
      return ErrorCondition::fileExists;
    case EACCES:
    case EPERM:
    case EROFS:  // a write-protected medium is a refused access, like a read-only file
    case EISDIR:
    case ETXTBSY:
      return ErrorCondition::accessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorCondition::tooManyOpenFiles;
    case EINVAL:
      return ErrorCondition::invalidOpenRequest;
    case ENOMEM:
      return ErrorCondition::outOfMemory;
    default:  // EIO, ENAMETOOLONG, ELOOP, ENOSPC, ENXIO, ENODEV, ...
      return ErrorCondition::openFailed;
  }
}

std::string_view openFailureReason(int error) {
  switch (error) {
    case EROFS: return "the file system is read-only";
    case ENAMETOOLONG: return "the file name is longer than the system takes";
    default: return {};
  }
}

ErrorCondition writeFailureCondition(int error) {
  // Refusals are told apart; everything else that leaves bytes unwritten (full device, quota,
  // file size limit, closed pipe, I/O error) counts as a full device.
  if (error == EACCES || error == EPERM) return ErrorCondition::writeRefused;
  return ErrorCondition::deviceFull;
}

ErrorCondition readFailureCondition(int) { return ErrorCondition::readFailed; }

int systemError(SystemErrorKind kind) {
  switch (kind) {
    case SystemErrorKind::notFound: return ENOENT;
    case SystemErrorKind::exists: return EEXIST;
    case SystemErrorKind::accessDenied: return EACCES;
    case SystemErrorKind::badHandle: return EBADF;
    case SystemErrorKind::notPositionable: return ESPIPE;
    case SystemErrorKind::nameTooLong: return ENAMETOOLONG;
  }
  return EINVAL;
}

}  // namespace kelbar
