// Start-up: build the bridge and the command table, open the window or serve the browser,
// and end cleanly.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace tessaline {

// Runs Tessaline until it is asked to quit; answers the process exit status. argv is the
// whole command line (program name first), for a restart.
int run(const CommandLine& command_line, const std::vector<std::string>& argv);

}  // namespace tessaline
