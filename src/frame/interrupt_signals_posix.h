// The signals that end a run by default and that the programs catch to remove what the run has
// not finished (kelbar its output, kelbar-batch its temporary files): for the POSIX files only.
#pragma once

#include <array>
#include <csignal>

namespace kelbar {

inline constexpr std::array interruptSignals{SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                                             SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGPOLL};

}  // namespace kelbar
