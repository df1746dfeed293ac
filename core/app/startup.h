// Start-up: build the bridge and the command table, serve, and end cleanly.
#pragma once

#include "core/app/command_line.h"

namespace tessaline {

// Runs Tessaline until it is asked to quit; answers the process exit status.
int run(const CommandLine& command_line);

}  // namespace tessaline
