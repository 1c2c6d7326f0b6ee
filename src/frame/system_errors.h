// The one place where the system's error values (errno, Windows error codes) become error conditions.
#pragma once

#include <string_view>

#include "frame/error_condition.h"

namespace kelbar {

// Why the last of the attempts to open a file failed.
ErrorCondition openFailureCondition(int error);

// The text a report shows in place of the condition's message for the few causes that share a
// number with others but that a user acts on differently (a read-only file system, a name longer
// than the system takes); empty for every other cause.
std::string_view openFailureReason(int error);

// Why a write failed; error 0 stands for a write that stored fewer bytes than it was handed.
ErrorCondition writeFailureCondition(int error);

// Why a read failed.
ErrorCondition readFailureCondition(int error);

// The few system error values that shared code produces or tells apart itself.
enum class SystemErrorKind { notFound, exists, accessDenied, badHandle, notPositionable, nameTooLong };
int systemError(SystemErrorKind kind);

}  // namespace kelbar
