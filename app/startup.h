// Start-up: build the bridge and the command table, open the window or serve the browser,
// and end cleanly.
//
// In order: the token, the executable's path (read now: after an update the link names a
// deleted file), this process made a child subreaper (for the preview's process group), the
// window when there is one, the preview manager, the settings store, the command table, the
// bridge bound, the address printed as the first line of standard output, the forwarding page
// (browser mode without --no-open), signal handling, serving, the install report on a
// detached thread; then the window's loop, or the plain main loop after the browser was sent
// to the forwarding page. The exit hook runs on the main thread once the loop has ended:
// queued calls dropped, a running preview server killed, the event streams ended, serving
// stopped, the forwarding page removed; then the requested exit code (0 unless
// shell_process_exit gave one), or the executable run afresh for shell_process_restart.
// main ends with _Exit after flushing: detached threads (the install report, a preview's
// output readers) may still run, and static destructors must not run under them.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace tessaline {

// Runs Tessaline until it is asked to quit; answers the process exit status. argv is the
// whole command line (program name first), for a restart.
int run(const CommandLine& command_line, const std::vector<std::string>& argv);

}  // namespace tessaline
