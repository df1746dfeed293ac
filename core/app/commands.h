// Registration of every command the interface can call.
#pragma once

#include <optional>
#include <string>

#include "core/app/command_table.h"
#include "core/preview/preview_manager.h"

namespace tessaline {

// The system's own commands: projects, entries, safety nets, search, images, git, preview.
// The preview commands drive the process's one preview manager.
void register_system_commands(CommandTable& table, std::shared_ptr<PreviewManager> preview);

// The host facilities named shell_app_*: the product's name and version, and the project
// folder given on the command line (an absolute path, or none).
void register_shell_app_commands(CommandTable& table,
                                 const std::optional<std::string>& startup_project);

}  // namespace tessaline
