/*
 * Turns SIGINT and SIGTERM into an ordinary function call through a pipe: the signal handler
 * writes a byte, and a detached thread blocked in read runs the callback.
 */
#include "core/app/exit_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "core/support/os_error.h"

namespace tessaline {
namespace {

int signal_pipe_write_end = -1;

// Only async-signal-safe work here: one byte into the pipe wakes the watcher thread.
void on_exit_signal(int) {
  // write may change errno, which the interrupted code may be about to read.
  int saved = errno;
  char byte = 1;
  ssize_t ignored = ::write(signal_pipe_write_end, &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

Status watch_exit_signals(std::function<void()> on_signal) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::Error(os_error_text(errno));
  // Set before the handlers are installed, so a signal arriving at once finds the pipe.
  signal_pipe_write_end = fds[1];
  struct sigaction action = {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
    return Status::Error(os_error_text(errno));
  }
  int read_end = fds[0];
  std::thread([read_end, on_signal = std::move(on_signal)] {
    char byte;
    for (;;) {
      ssize_t n = ::read(read_end, &byte, 1);
      if (n == 1) on_signal();
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }).detach();
  return Status::Ok();
}

}  // namespace tessaline
