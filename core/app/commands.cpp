/*
 * Fills the command table with handlers that check their arguments and call the session code, or
 * answer with values known at registration.
 */
#include "core/app/commands.h"

#include "core/app/version.h"
#include "core/content/session.h"
#include "core/support/text.h"

namespace tessaline {

void register_system_commands(CommandTable& table) {
  table.add("tessaline_session_init", [](CommandArgs& args, CommandContext&) {
    std::string project_root = args.string("projectRoot");
    if (!args.ok()) return CommandReply::Failure(args.error());
    return CommandReply::From(tessaline_session_init(trim_whitespace(project_root)));
  });
}

void register_shell_app_commands(CommandTable& table,
                                 const std::optional<std::string>& startup_project) {
  table.add("shell_app_version", [](CommandArgs&, CommandContext&) {
    return CommandReply::Value(Json{{"name", kProductName}, {"version", kVersion}});
  });
  // Captured by value, since the handler stays in the table after the reference parameter is gone.
  table.add("shell_app_startup_project", [startup_project](CommandArgs&, CommandContext&) {
    // Having no project is a success with a null value, not a failure.
    return startup_project ? CommandReply::Value(*startup_project) : CommandReply::Nothing();
  });
}

}  // namespace tessaline
