/*
 * Launches programs with posix_spawnp and can gather what they print. start_process opens the
 * pipes asked for, lets SpawnSetup turn the spec into spawn attributes and file actions, and
 * passes the read ends to its caller. run_process builds on it: drain reads until both pipes end
 * or the deadline passes, and only then is the child waited for, because a child blocked on a full
 * pipe would never exit.
 */
#include "core/support/child_process.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/support/os_error.h"

extern char** environ;

namespace tessaline {
namespace {

// A pipe whose ends are closed unless handed on.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  bool open() {
    int fds[2];
    // Close-on-exec keeps both ends out of started programs; the copies that connect makes on
    // descriptors 1 and 2 do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  // Hands ownership to the caller: the -1 left behind stops the destructor from closing the
  // descriptor. A pipe that was never opened gives -1.
  int take_read_end() {
    int fd = read_end;
    read_end = -1;
    return fd;
  }
};

// Owns the spawn attributes and file actions for the length of one start.
class SpawnSetup {
 public:
  SpawnSetup(const ProcessSpec& spec, const Pipe& out, const Pipe& err) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An exec resets handled signals but leaves ignored ones ignored, so the defaults must be
    // asked for.
    for (int signal_number : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, signal_number);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &nothing_blocked);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (spec.new_process_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      // Group 0 means a new group numbered by the child's own pid, which is what lets run_process
      // signal the group as -pid.
      posix_spawnattr_setpgroup(&attributes_, 0);
    }
    posix_spawnattr_setflags(&attributes_, flags);

    if (spec.stdin_mode == StdinMode::kNull) {
      posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    connect(1, out);
    connect(2, err);
    if (!spec.working_dir.empty()) {
      // This happens in the child before the exec, so a relative argv[0] containing a slash is
      // resolved from this folder.
      posix_spawn_file_actions_addchdir_np(&actions_, spec.working_dir.c_str());
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  void connect(int fd, const Pipe& pipe) {
    if (pipe.write_end >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, pipe.write_end, fd);
    } else {
      posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0);
    }
  }

  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Milliseconds left before deadline, or -1 (poll's "for ever") without one.
int poll_wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  // A passed deadline gives 0, not a negative number, which poll would take as no limit. Fractions
  // are cut: with 0.7 ms left poll only looks and does not wait.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads both pipes to their end together, so neither can fill up and stall the child. False
// when the deadline came first.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::optional<std::chrono::steady_clock::time_point> deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[8192];
  int open_count = 2;
  while (open_count > 0) {
    int ready = ::poll(fds, 2, poll_wait(deadline));
    if (ready < 0) {
      // The next round computes the remaining time afresh, so interruptions do not stretch the
      // deadline.
      if (errno == EINTR) continue;
      return true;
    }
    if (ready == 0) return false;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read then returns 0 and ends that stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

Result<ChildProcess> start_process(const ProcessSpec& spec) {
  using Started = Result<ChildProcess>;
  if (spec.argv.empty()) return Started::Error(os_error_text(EINVAL));
  std::vector<char*> argv;
  for (const std::string& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Pipe out, err;
  // The second pipe is not tried once the first has failed, so errno still belongs to the failing
  // call.
  if ((spec.capture_stdout && !out.open()) || (spec.capture_stderr && !err.open())) {
    return Started::Error(os_error_text(errno));
  }
  ChildProcess child;
  int error;
  {
    SpawnSetup setup(spec, out, err);
    error = posix_spawnp(&child.pid, argv[0], setup.actions(), setup.attributes(), argv.data(),
                         environ);
  }
  // posix_spawnp returns its error number instead of setting errno.
  if (error != 0) return Started::Error(os_error_text(error));
  // The write ends stay with out and err, which close them on return. If the parent kept one open,
  // reading would never reach end of file.
  child.stdout_fd = out.take_read_end();
  child.stderr_fd = err.take_read_end();
  return Started::Ok(child);
}

Result<ProcessOutput> run_process(ProcessSpec spec) {
  spec.capture_stdout = true;
  spec.capture_stderr = true;
  Result<ChildProcess> started = start_process(spec);
  if (!started.ok()) return started.status();
  const ChildProcess& child = started.value();
  ProcessOutput output;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (spec.time_limit_ms > 0) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.time_limit_ms);
  }
  if (!drain(child.stdout_fd, child.stderr_fd, output.stdout_text, output.stderr_text, deadline)) {
    // What was read before the deadline stays in output.
    output.timed_out = true;
    // The group too: what the child started may hold the pipes or go on working.
    if (spec.new_process_group) ::kill(-child.pid, SIGKILL);
    ::kill(child.pid, SIGKILL);
  }
  ::close(child.stdout_fd);
  ::close(child.stderr_fd);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  output.exited = WIFEXITED(status);
  // A child ended by a signal, as after a timeout, has no exit code and keeps -1.
  output.exit_code = output.exited ? WEXITSTATUS(status) : -1;
  return Result<ProcessOutput>::Ok(std::move(output));
}

// The thread takes over the wait, so the caller must not wait for this pid as well.
void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace tessaline
