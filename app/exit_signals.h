// SIGINT and SIGTERM end the process through the same path as a normal quit: the handler only
// writes a byte into a pipe (all a handler may safely do), and a watcher thread asks the loop
// to quit.
#pragma once

#include <functional>
#include <signal.h>
#include <thread>

#include "core/support/result.h"

namespace tessaline {

// While it runs, calls on_signal (on a thread of its own, not in the signal handler) when
// SIGINT or SIGTERM arrives. One watch at a time, started before other threads.
class ExitSignalWatch {
 public:
  ExitSignalWatch() = default;
  ~ExitSignalWatch() { stop(); }
  ExitSignalWatch(const ExitSignalWatch&) = delete;
  ExitSignalWatch& operator=(const ExitSignalWatch&) = delete;

  Status start(std::function<void()> on_signal);
  // Gives the signals back their earlier handling and waits for a call of on_signal that is
  // under way, so nothing on_signal refers to is used after this returns. Call it as soon as
  // the loop has ended: a second Ctrl+C then ends the process at once, and no quit reaches a
  // loop that is going away (a detached watcher was once found inside quit() while the loop
  // was destroyed).
  void stop();

 private:
  struct sigaction previous_int_ = {};
  struct sigaction previous_term_ = {};
  std::thread watcher_;  // joinable while the watch runs
};

}  // namespace tessaline
