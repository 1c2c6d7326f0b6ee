// The few names that differ between the systems the programs are built for. Everything else in the
// shared code asks no question about the system; each side's calls live in files named for it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelbar::platform {

// The standard streams, numbered as the programs name them on every system.
inline constexpr int standardInput = 0;
inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

#ifdef _WIN32
inline constexpr std::string_view pathSeparators = "\\/:";  // a drive letter ends a component too
// The system's own devices, opened by their reserved names.
inline constexpr const char* nullDevice = "NUL";
inline constexpr const char* printerDevices[] = {"LPT1", "LPT2", "LPT3", "LPT4"};
inline constexpr const char* serialDevice = "COM1";
// Reserved names denote devices in every directory, so a name is handed over as it stands.
inline constexpr std::string_view relativeNamePrefix = "";
// The system opens AUX, CON, NUL, PRN, COM1-9 and LPT1-9 as its devices in any folder, with any
// extension, whatever the program asks.
inline constexpr bool devicesInEveryFolder = true;
// The end of a text line that a program of this system prints.
inline constexpr std::string_view textLineEnd = "\r\n";
// "/?" asks a program for its usage; elsewhere it is a path.
inline constexpr bool slashQuestionAsksUsage = true;
// Two names that differ only in letter case name one file.
inline constexpr bool namesIgnoreCase = true;
// The longest file name the system opens, in bytes (32767 UTF-16 units through a \\?\ path).
inline constexpr std::size_t longestFileName = 32767;
// A path may begin with a drive ("D:\"), a share ("\\server\share\") or "\\?\" before either.
inline constexpr bool drivesAndShares = true;
#else
inline constexpr std::string_view pathSeparators = "/";
inline constexpr const char* nullDevice = "/dev/null";
inline constexpr const char* printerDevices[] = {"/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/lp3"};
inline constexpr const char* serialDevice = "/dev/ttyS0";
// "./CON" is the file CON, not the device.
inline constexpr std::string_view relativeNamePrefix = "./";
inline constexpr bool devicesInEveryFolder = false;
inline constexpr std::string_view textLineEnd = "\n";
inline constexpr bool slashQuestionAsksUsage = false;
inline constexpr bool namesIgnoreCase = false;
// PATH_MAX less the terminating NUL: a longer name fails to open with ENAMETOOLONG.
inline constexpr std::size_t longestFileName = 4095;
inline constexpr bool drivesAndShares = false;
#endif

}  // namespace kelbar::platform
