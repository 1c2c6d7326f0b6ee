// Interrupts: a run ended by the user or the system (Ctrl-C, a hangup, a termination request)
// removes the files it created and has not yet closed, so that a half-written output never looks
// like a weather file and never blocks the next run under the same name.
#pragma once

#include <string>

namespace kelbar {

// Catches the interrupting signals whose disposition is not "ignore"; after the removal the process
// ends by the same signal, with its default action.
void installInterruptHandlers();

// A file that this run created on the descriptor or handle; it is removed at an interrupt only
// while it is still the same file under that name.
void watchCreatedFile(long handle, const std::string& path);
// The file is closed and kept.
void forgetCreatedFile(long handle);

// What an interrupt does before the process ends: removes every watched file.
void removeCreatedFiles();

}  // namespace kelbar
