/*
 * Carries SIGINT and SIGTERM from the signal handler through a pipe to a watcher thread, which
 * calls on_signal once per byte. The handler finds the pipe through a global, so start sets that
 * before installing the handlers, and stop restores the old handlers before closing it.
 */
#include "app/exit_signals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/support/os_error.h"

namespace tessaline {
namespace {

std::atomic<int> signal_pipe_write_end{-1};

// Only async-signal-safe work here: one byte into the pipe wakes the watcher thread.
void on_exit_signal(int) {
  // The handler may interrupt code that is about to read errno, so write must not change it.
  int saved = errno;
  int fd = signal_pipe_write_end.load();
  char byte = 1;
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

Status ExitSignalWatch::start(std::function<void()> on_signal) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::Error(os_error_text(errno));
  int read_end = fds[0];
  signal_pipe_write_end = fds[1];
  struct sigaction action = {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGINT, &action, &previous_int_) != 0 ||
      ::sigaction(SIGTERM, &action, &previous_term_) != 0) {
    // Built before the clean-up calls, which could overwrite errno.
    Status failed = Status::Error(os_error_text(errno));
    ::sigaction(SIGINT, &previous_int_, nullptr);
    ::close(signal_pipe_write_end.exchange(-1));
    ::close(read_end);
    return failed;
  }
  // The thread ends when the write end is closed (stop) and the pipe is drained.
  watcher_ = std::thread([read_end, on_signal = std::move(on_signal)] {
    char byte;
    for (;;) {
      ssize_t n = ::read(read_end, &byte, 1);
      if (n == 1) on_signal();
      // An interrupted read is retried; other errors and end of file end the thread.
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(read_end);
  });
  return Status::Ok();
}

void ExitSignalWatch::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop.
  if (!watcher_.joinable()) return;
  ::sigaction(SIGINT, &previous_int_, nullptr);
  ::sigaction(SIGTERM, &previous_term_, nullptr);
  ::close(signal_pipe_write_end.exchange(-1));
  watcher_.join();
}

}  // namespace tessaline
