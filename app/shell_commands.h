// The host facilities the interface calls besides the system's own commands, all named
// shell_<facility>_<operation>: the application, the settings store, dialogs, the window,
// the process and updates.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/commands/command_table.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/main_window.h"
#include "platform/store/settings_store.h"
#include "platform/updater/updater.h"

namespace tessaline {

// What the shell commands act on. Everything outlives the command table.
struct ShellFacilities {
  MainWindow* window = nullptr;  // none in browser mode
  NativeDialogs* dialogs = nullptr;
  SettingsStore* store = nullptr;
  UpdateConfig update;
  std::filesystem::path executable;  // what an update replaces and a restart runs
  // Ends the process once the running command has answered: with exit_code, or by running
  // the executable afresh.
  std::function<void(int exit_code, bool restart)> request_exit;
  std::optional<std::string> startup_project;  // the folder given on the command line
};

void register_shell_commands(CommandTable& table, const ShellFacilities& shell);

}  // namespace tessaline
