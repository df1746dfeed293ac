/*
 * Turns the arguments after the program name into a CommandLine in one pass from left to right.
 * The first bad argument ends the pass with an error, so a caller never gets a half-filled result.
 * Repeated flags are harmless and the last --port wins, but a second folder is refused.
 */
#include "app/command_line.h"

#include <charconv>

namespace tessaline {
namespace {

std::optional<int> parse_port(const std::string& text) {
  int port = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Reading must stop exactly at the end of the text: "80x" parses as 80 but leaves the x, so it
  // is refused. Empty text already fails in from_chars, and "-1" parses but is out of range.
  if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  using Parsed = Result<CommandLine>;
  CommandLine line;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and counts as the folder, as does anything after
    // "--".
    bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (line.project_dir) return Parsed::Error("Only one project folder can be given.");
      line.project_dir = arg;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--serve") {
      line.serve = true;
    } else if (arg == "--no-open") {
      line.no_open = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 == args.size()) return Parsed::Error("--port needs a number from 0 to 65535.");
        // The next argument is taken whatever it looks like, so "--port --serve" fails as a bad
        // number.
        value = args[++i];
      } else {
        // Skips the 7 characters of "--port=".
        value = arg.substr(7);
      }
      std::optional<int> port = parse_port(value);
      if (!port) return Parsed::Error("--port needs a number from 0 to 65535.");
      line.port = *port;
    } else {
      return Parsed::Error("Unknown option: " + arg);
    }
  }
  return Parsed::Ok(line);
}

std::string usage_text() {
  return "Usage: tessaline [--serve] [--port N] [--no-open] [PROJECT_DIR]\n"
         "       tessaline --version | --help\n"
         "\n"
         "Opens PROJECT_DIR, a site folder with its entries under src/content/.\n"
         "\n"
         "  --serve     serve the interface on 127.0.0.1 without opening a window\n"
         "  --port N    listen on port N (default: any free port)\n"
         "  --no-open   do not open the interface's address in the web browser\n"
         "  --version   print the version and exit\n"
         "  --help      print this help and exit\n";
}

}  // namespace tessaline
