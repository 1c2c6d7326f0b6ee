// The temporary files of the outputs in progress: created and recorded in one step, renamed or
// removed and forgotten in one step, so that an interrupt removes each one that is still there and
// never a file that has become an output.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace kelbar::batch {

// Runs the step while interrupts wait for it (each job its own steps: jobs do not wait for each other).
void withTemporariesHeld(const std::function<void()>& step);
void recordTemporary(const std::string& path);   // inside a held step
void forgetTemporary(const std::string& path);   // inside a held step

// At an interrupt: waits for a step in progress, removes every recorded file with remove, and
// keeps every later step waiting until the process has ended.
void removeTemporariesForGood(const std::function<void(const std::string&)>& remove);

}  // namespace kelbar::batch
