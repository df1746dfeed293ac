#include "core/support/child_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/support/os_error.h"

extern char** environ;

namespace tessaline {
namespace {

// Owns the spawn attributes and file actions for the length of one start.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;

  explicit SpawnSetup(int stdout_write_end) {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &nothing_blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_write_end >= 0) {
      posix_spawn_file_actions_adddup2(&actions, stdout_write_end, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

Result<ChildProcess> start_process(const ProcessSpec& spec) {
  using Started = Result<ChildProcess>;
  if (spec.argv.empty()) return Started::Error("Could not start a program: no program named");
  std::vector<char*> argv;
  for (const std::string& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2] = {-1, -1};
  if (spec.capture_stdout && ::pipe2(out, O_CLOEXEC) != 0) {
    return Started::Error("Could not start " + spec.argv[0] + ": " + os_error_text(errno));
  }
  ChildProcess child;
  int error;
  {
    SpawnSetup setup(out[1]);
    error = posix_spawnp(&child.pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                         environ);
  }
  if (out[1] >= 0) ::close(out[1]);
  if (error != 0) {
    if (out[0] >= 0) ::close(out[0]);
    return Started::Error("Could not start " + spec.argv[0] + ": " + os_error_text(error));
  }
  child.stdout_fd = out[0];
  return Started::Ok(child);
}

void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace tessaline
