// The command line: tessaline [--serve] [--port N] [--no-open] [PROJECT_DIR].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

struct CommandLine {
  bool serve = false;    // no window even when a display is available
  bool no_open = false;  // do not open the address in the web browser
  bool version = false;
  bool help = false;
  int port = 0;  // 0: any free port
  std::optional<std::string> project_dir;
};

// Parses the arguments after the program name; fails with a one-line message.
Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

// The text printed by --help.
std::string usage_text();

}  // namespace tessaline
