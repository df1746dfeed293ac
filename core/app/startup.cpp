#include "core/app/startup.h"

#include <cstdio>
#include <filesystem>
#include <sys/prctl.h>

#include "core/app/commands.h"
#include "core/app/exit_signals.h"
#include "core/app/main_loop.h"
#include "core/preview/links.h"
#include "platform/bridge/assets.h"
#include "platform/bridge/bridge_server.h"
#include "platform/bridge/event_hub.h"
#include "platform/bridge/token.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

int fail_start(const std::string& message) {
  std::fprintf(stderr, "tessaline: %s\n", message.c_str());
  return 1;
}

// The project folder of the command line as an absolute path, so the interface can use it
// whatever the working directory.
std::optional<std::string> absolute_project_dir(const std::optional<std::string>& dir) {
  if (!dir) return std::nullopt;
  std::error_code error;
  fs::path absolute = fs::absolute(*dir, error).lexically_normal();
  std::string text = absolute.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

int run(const CommandLine& command_line) {
  Result<std::string> token = generate_token();
  if (!token.ok()) return fail_start(token.error());

  // Children of the preview server that outlive their parent come back to this process, so
  // stopping the server can reap its whole process group.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  auto preview = std::make_shared<PreviewManager>();
  CommandTable commands;
  register_system_commands(commands, preview);
  register_shell_app_commands(commands, absolute_project_dir(command_line.project_dir));

  MainLoop loop;
  auto events = std::make_shared<EventHub>();
  BridgeServer bridge({command_line.port, token.value(), find_ui_assets()}, commands, loop,
                      events);
  Result<int> bound = bridge.bind();
  if (!bound.ok()) return fail_start(bound.error());

  // The first line on standard output is the address; tools and tests read it.
  std::printf("%s\n", bridge.url().c_str());
  std::fflush(stdout);

  Status signals = watch_exit_signals([&loop] { loop.quit(); });
  if (!signals.ok()) return fail_start(signals.message());
  bridge.start();
  // No window is opened yet: every start serves the interface to the browser.
  if (!command_line.no_open) open_in_browser(bridge.url());

  loop.run();

  // The exit hook runs here, on the main thread after the last command has finished: it stops
  // a running preview server, ends the event streams and stops serving.
  preview->kill();
  bridge.stop();
  return 0;
}

}  // namespace tessaline
