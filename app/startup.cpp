#include "app/startup.h"

#include <cstdio>
#include <filesystem>
#include <sys/prctl.h>

#include "app/commands.h"
#include "app/exit_signals.h"
#include "app/install_report.h"
#include "app/shell_commands.h"
#include "app/version.h"
#include "core/commands/main_loop.h"
#include "core/preview/links.h"
#include "core/support/app_data.h"
#include "platform/bridge/bridge_server.h"
#include "platform/bridge/embedded_ui.h"
#include "platform/bridge/event_hub.h"
#include "platform/bridge/launch_page.h"
#include "platform/bridge/token.h"
#include "platform/desktop/main_window.h"
#include "platform/process/process_control.h"
#include "platform/store/settings_store.h"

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

// How the process ends, as the interface asked (a plain quit by default).
struct ExitRequest {
  int code = 0;
  bool restart = false;
};

// The window's icon when the icon theme has none: the logo built into the interface.
std::string_view embedded_logo() {
  const EmbeddedFile* logo = find_embedded_file("tessaline-logo.png");
  return logo != nullptr ? logo->bytes : std::string_view();
}

// This build's manifest address, signing key and version.
UpdateConfig this_build_update_config() {
  UpdateConfig config;
  config.manifest_url = kUpdateManifestUrl;
  config.public_key_base64 = kUpdatePublicKey;
  config.current_version = kVersion;
  return config;
}

// The window's close button: when a page listens, it gets the chance to save first.
std::function<bool()> ask_page_before_closing(std::shared_ptr<EventHub> events) {
  return [events] {
    if (!events->has_subscribers()) return false;
    events->emit("window://close-requested", nullptr);
    return true;
  };
}

// Browser mode: the address reaches the browser through a private page, removed once the
// page has made its first call (or at exit).
fs::path prepare_launch_page(BridgeServer& bridge) {
  Result<fs::path> page = write_launch_page(launch_page_folder(), bridge.url());
  if (!page.ok()) {
    std::fprintf(stderr, "Could not open the browser: %s\nOpen the address above instead.\n",
                 page.error().c_str());
    return {};
  }
  fs::path path = page.value();
  bridge.on_first_call([path] { remove_launch_page(path); });
  return path;
}

}  // namespace

int run(const CommandLine& command_line, const std::vector<std::string>& argv) {
  Result<std::string> token = generate_token();
  if (!token.ok()) return fail_start(token.error());
  Result<fs::path> executable = current_executable();
  if (!executable.ok()) return fail_start(executable.error());

  // Children of the preview server that outlive their parent come back to this process, so
  // stopping the server can reap its whole process group.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::unique_ptr<MainWindow> window = command_line.serve ? nullptr : open_main_window(embedded_logo());
  NativeDialogs& dialogs = window ? window->dialogs() : browser_dialogs();
  auto preview = std::make_shared<PreviewManager>();
  SettingsStore store(app_data_dir() / kSettingsFileName);
  MainLoop loop;
  ExitRequest exit_request;

  CommandTable commands;
  register_system_commands(commands, preview, dialogs);
  ShellFacilities shell;
  shell.window = window.get();
  shell.dialogs = &dialogs;
  shell.store = &store;
  shell.update = this_build_update_config();
  shell.executable = executable.value();
  shell.request_exit = [&loop, &exit_request](int code, bool restart) {
    exit_request = {code, restart};
    loop.quit();
  };
  shell.startup_project = absolute_project_dir(command_line.project_dir);
  register_shell_commands(commands, shell);

  auto events = std::make_shared<EventHub>();
  BridgeServer bridge({command_line.port, token.value()}, commands, loop, events);
  Result<int> bound = bridge.bind();
  if (!bound.ok()) return fail_start(bound.error());

  // The first line on standard output is the address; tools and tests read it.
  std::printf("%s\n", bridge.url().c_str());
  std::fflush(stdout);

  fs::path launch_page;
  if (!window && !command_line.no_open) launch_page = prepare_launch_page(bridge);
  ExitSignalWatch signals;
  Status watching = signals.start([&loop] { loop.quit(); });
  if (!watching.ok()) return fail_start(watching.error());
  bridge.start();
  start_install_report();

  if (window) {
    WindowOptions options;
    options.url = bridge.url();
    options.on_close_request = ask_page_before_closing(events);
    options.open_link = open_in_browser;
    window->run(loop, options);
  } else {
    if (!launch_page.empty()) open_in_browser(launch_page.string());
    loop.run();
  }
  // From here on a signal is handled as before start-up; a quit it asked for has finished
  // with the loop (and the window) before either goes.
  signals.stop();

  // The exit hook runs here, on the main thread after the last command has finished: it stops
  // a running preview server, ends the event streams and stops serving.
  loop.drop_pending();
  preview->kill();
  bridge.stop();
  remove_launch_page(launch_page);
  window.reset();
  if (exit_request.restart) {
    Status restarted = restart_process(executable.value(), argv);
    return fail_start(restarted.error());
  }
  return exit_request.code;
}

}  // namespace tessaline
