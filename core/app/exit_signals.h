// SIGINT and SIGTERM end the process through the same path as a normal quit.
#pragma once

#include <functional>

#include "core/support/result.h"

namespace tessaline {

// Calls on_signal (on a thread of its own, not in the signal handler) when SIGINT or SIGTERM
// arrives. Installed once, before other threads start.
Status watch_exit_signals(std::function<void()> on_signal);

}  // namespace tessaline
