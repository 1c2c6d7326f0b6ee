// Interrupts: a run ended by the user or the system (Ctrl-C, a hangup, a termination request, a
// timer, ...) removes the files it created and has not yet closed, so that a half-written output
// never looks like a weather file and never blocks the next run under the same name. A file closed
// whole is kept.
#pragma once

#include <string>

namespace kelbar {

// Catches the interrupting signals whose disposition is not "ignore"; after the removal the process
// ends by the same signal, with its default action.
void installInterruptHandlers();

// While one lives, interrupts wait: a file's creation and its record are one step for them.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack();
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;
};

// A file that this run created on the descriptor or handle, recorded while interrupts are held
// back; it is removed at an interrupt only while it is still the same file under that name, in the
// directory it was created in.
void watchCreatedFile(long handle, const std::string& path);
// The file is closed and kept: called before it is closed, once every byte has been written.
void forgetCreatedFile(long handle);

// What an interrupt does before the process ends: removes every watched file.
void removeCreatedFiles();

}  // namespace kelbar
