// The host facilities the interface calls besides the system's own commands, all named
// shell_<facility>_<operation>: the application, the settings store, dialogs, the window,
// the process and updates.
//
// shell_store_*: load, reload, save, get {key} (the value or null), set {key, value}, has and
// delete {key} (booleans), clear and reset, keys, values, entries ([key, value] pairs),
// length; the value is handed over exactly as sent. shell_dialog_open_folder and open_file
// {title?, defaultPath?} answer a path or null; shell_dialog_confirm and message {title,
// message, kind?}, kind "info", "warning" or "error". shell_process_exit {code?} (0 to 255)
// and shell_process_restart answer first; the loop then ends. shell_update_check answers
// {version, notes, date} or null; shell_update_download_and_install sends update://progress
// {downloaded, total} at most every 250 ms, and always once the announced total is reached;
// the interface then calls shell_process_restart. reload_app_webview and shell_window_close
// answer "Missing main window" in browser mode.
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
