// Windows error codes translated into error numbers: the one place where they are told apart.
#include <windows.h>

#include "frame/system_errors.h"

namespace kelbar {

ErrorCondition openFailureCondition(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_UNIT:
      return ErrorCondition::fileNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorCondition::fileExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return ErrorCondition::accessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorCondition::tooManyOpenFiles;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
    case ERROR_NO_UNICODE_TRANSLATION:
      return ErrorCondition::invalidOpenRequest;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorCondition::outOfMemory;
    default:  // a device not ready, a network failure, a name too long, ...
      return ErrorCondition::openFailed;
  }
}

std::string_view openFailureReason(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_WRITE_PROTECT: return "the medium is write-protected";
    case ERROR_FILENAME_EXCED_RANGE: return "the file name is longer than the system takes";
    default: return {};
  }
}

ErrorCondition writeFailureCondition(int error) {
  // Refusals are told apart; everything else that leaves bytes unwritten (a full disk, a closed
  // pipe, a device failure) counts as a full device.
  switch (static_cast<DWORD>(error)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return ErrorCondition::writeRefused;
    default:
      return ErrorCondition::deviceFull;
  }
}

ErrorCondition readFailureCondition(int) { return ErrorCondition::readFailed; }

int systemError(SystemErrorKind kind) {
  switch (kind) {
    case SystemErrorKind::notFound: return ERROR_FILE_NOT_FOUND;
    case SystemErrorKind::exists: return ERROR_FILE_EXISTS;
    case SystemErrorKind::accessDenied: return ERROR_ACCESS_DENIED;
    case SystemErrorKind::badHandle: return ERROR_INVALID_HANDLE;
    case SystemErrorKind::notPositionable: return ERROR_SEEK_ON_DEVICE;
    case SystemErrorKind::nameTooLong: return ERROR_FILENAME_EXCED_RANGE;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace kelbar
