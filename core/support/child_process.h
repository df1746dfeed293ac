// The one way the core starts other programs: an argument list found through PATH, never a shell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

struct ProcessSpec {
  std::vector<std::string> argv;  // argv[0] is looked up through PATH
  bool capture_stdout = false;    // else standard output goes to /dev/null
};

struct ChildProcess {
  pid_t pid = -1;
  int stdout_fd = -1;  // the read end of standard output when captured; the caller closes it
};

// Starts the program with standard input and error on /dev/null, the environment inherited
// and the default signal dispositions (the bridge ignores SIGPIPE, which children must not
// inherit). Fails with "Could not start <program>: <system text>".
Result<ChildProcess> start_process(const ProcessSpec& spec);

// Collects the exit status on a background thread so the child never lingers as a zombie.
void reap_in_background(pid_t pid);

}  // namespace tessaline
