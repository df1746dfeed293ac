// The process entry: reads the command line and runs Tessaline.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "app/version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tessaline::Result<tessaline::CommandLine> parsed = tessaline::parse_command_line(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "tessaline: %s\nTry 'tessaline --help'.\n", parsed.error().c_str());
    return 2;
  }
  if (parsed.value().help) {
    std::fputs(tessaline::usage_text().c_str(), stdout);
    return 0;
  }
  if (parsed.value().version) {
    std::printf("tessaline %s\n", tessaline::kVersion);
    return 0;
  }
  int status = tessaline::run(parsed.value(), std::vector<std::string>(argv, argv + argc));
  // Detached threads (the install report, a preview's output readers) may still be running:
  // end the process without running destructors under their feet.
  std::fflush(nullptr);
  std::_Exit(status);
}
