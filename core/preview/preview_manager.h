// The one development server of the process: its child, its port and its start generation.
//
// Shared (std::shared_ptr) by the commands, the threads a start leaves running and the exit
// hook, which stops a running server before the bridge stops. Its mutex guards the optional
// server; generations come from an atomic counter, so a late time-out only ever stops its own
// start. Stopping reaps the whole process group: this process is a child subreaper (set at
// start-up), so members orphaned by npm's death come back to it and waitpid(-group) collects
// them; waitpid(-1) is never used, as it would take children that belong to others.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace tessaline {

struct PreviewState {
  pid_t child = -1;  // leads its own process group
  uint64_t generation = 0;
  uint16_t port = 0;
};

class PreviewManager {
 public:
  struct Status {
    bool running = false;
    uint16_t port = 0;
  };

  // Asks, without waiting, whether the server's process has ended; forgets it if so, and kills
  // and reaps what it left in its group, so a crashed wrapper never leaves a server holding a
  // port nobody knows about.
  Status is_running();
  // Registers a newly started server (stopping any previous one) and answers its generation.
  uint64_t set(pid_t child, uint16_t port);
  // Stops the server, if any.
  void kill();
  // Stops the server only if it is still the one of that generation.
  void kill_generation(uint64_t generation);

 private:
  std::mutex mutex_;
  std::optional<PreviewState> state_;
  std::atomic<uint64_t> counter_{0};
};

// SIGKILL to the child's whole process group, then waits until the child and every member of
// the group that was handed to this process have been reaped.
void kill_preview_child(pid_t child);

}  // namespace tessaline
