// Registration of every command the interface can call.
#pragma once

#include <memory>

#include "core/commands/command_table.h"
#include "core/preview/preview_manager.h"
#include "platform/desktop/dialogs.h"

namespace tessaline {

// The system's own commands: projects, entries, safety nets, search, images, git, preview.
// The preview commands drive the process's one preview manager; the image picker uses the
// dialogs (which must outlive the table).
void register_system_commands(CommandTable& table, std::shared_ptr<PreviewManager> preview,
                              NativeDialogs& dialogs);

}  // namespace tessaline
