// The one way the core starts other programs: an argument list, never a shell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

enum class StdinMode {
  kNull,     // reads see end of file at once
  kInherit,  // the core's own standard input
};

struct ProcessSpec {
  std::vector<std::string> argv;  // argv[0] is looked up through PATH unless it holds a /
  bool capture_stdout = false;    // a pipe, else /dev/null
  bool capture_stderr = false;    // a pipe, else /dev/null
  std::string working_dir = {};   // empty: the core's own
  StdinMode stdin_mode = StdinMode::kNull;
  bool new_process_group = false;  // the child leads a group of its own (pgid = pid)
  // run_process kills the child (its whole group, when it leads one) once this many
  // milliseconds have passed; 0 waits for ever.
  int time_limit_ms = 0;
};

struct ChildProcess {
  pid_t pid = -1;
  int stdout_fd = -1;  // read ends of the captured streams; the caller closes them
  int stderr_fd = -1;
};

// Starts the program with the environment inherited, SIGPIPE, SIGINT and SIGTERM reset to their
// defaults and no signal blocked (the bridge ignores SIGPIPE, which children must not
// inherit). A program that cannot be started fails with the system's error text, e.g.
// "No such file or directory (os error 2)".
Result<ChildProcess> start_process(const ProcessSpec& spec);

struct ProcessOutput {
  bool exited = false;  // ended by exit(), not by a signal
  int exit_code = -1;
  bool timed_out = false;  // killed when its time limit ran out
  std::string stdout_text;
  std::string stderr_text;

  bool succeeded() const { return exited && exit_code == 0; }
};

// Starts the program with both outputs captured, drains them together with poll while it runs
// (so neither pipe can fill up and stall the child) and waits for it to end. With a time
// limit it kills the child once the time is up (its whole group when it leads one: a
// grandchild may hold the pipes) and says so in timed_out. Fails only when it cannot be
// started, separately from an exit status.
Result<ProcessOutput> run_process(ProcessSpec spec);

// Collects the exit status on a background thread so the child never lingers as a zombie.
void reap_in_background(pid_t pid);

}  // namespace tessaline
