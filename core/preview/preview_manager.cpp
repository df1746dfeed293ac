#include "core/preview/preview_manager.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace tessaline {
namespace {

// Reaps what is left of a group whose leader is gone: members orphaned by the leader's death
// are this process's children again (it is a child subreaper, see startup).
void reap_group(pid_t group) {
  int status = 0;
  for (;;) {
    pid_t reaped = ::waitpid(-group, &status, 0);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped <= 0) return;  // ECHILD: nothing of the group is left to reap
  }
}

}  // namespace

void kill_preview_child(pid_t child) {
  ::killpg(child, SIGKILL);
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  reap_group(child);
}

PreviewManager::Status PreviewManager::is_running() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!state_) return {};
  int status = 0;
  pid_t answer = ::waitpid(state_->child, &status, WNOHANG);
  if (answer == 0 || answer < 0) return {true, state_->port};  // running, or cannot tell
  // The server's own process ended: whatever it left in its group goes too.
  ::killpg(state_->child, SIGKILL);
  reap_group(state_->child);
  state_.reset();
  return {};
}

uint64_t PreviewManager::set(pid_t child, uint16_t port) {
  uint64_t generation = ++counter_;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_) kill_preview_child(state_->child);
  state_ = PreviewState{child, generation, port};
  return generation;
}

void PreviewManager::kill() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!state_) return;
  kill_preview_child(state_->child);
  state_.reset();
}

void PreviewManager::kill_generation(uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!state_ || state_->generation != generation) return;
  kill_preview_child(state_->child);
  state_.reset();
}

}  // namespace tessaline
