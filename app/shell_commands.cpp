/*
 * Fills the command table with handlers that pass the interface's calls on to the window, dialogs,
 * settings store, updater and process exit. A handler that takes arguments reads them first, runs
 * TESSALINE_ARGS_OK() before using them, then calls the facility and wraps its result as a reply.
 * Handlers capture plain pointers or copies at registration, so a later change to a
 * ShellFacilities field does not reach them. The facilities pointed to must stay alive as long as
 * commands can run.
 */
#include "app/shell_commands.h"

#include <chrono>

#include "app/replies.h"
#include "app/version.h"

namespace tessaline {
namespace {

void register_app_commands(CommandTable& table, const ShellFacilities& shell) {
  table.add("shell_app_version", [](CommandArgs&, CommandContext&) {
    return CommandReply::Value(Json{{"name", kProductName}, {"version", kVersion}});
  });
  // The folder is copied into the handler, so the answer stays what it was at registration.
  table.add("shell_app_startup_project", [project = shell.startup_project](CommandArgs&, CommandContext&) {
    return project ? CommandReply::Value(*project) : CommandReply::Nothing();
  });
}

// The handlers share this one store and use the pointer without a null test, so it must be set
// before registration.
void register_store_commands(CommandTable& table, SettingsStore* store) {
  table.add("shell_store_load", [store](CommandArgs&, CommandContext&) { return reply(store->load()); });
  table.add("shell_store_reload", [store](CommandArgs&, CommandContext&) { return reply(store->reload()); });
  table.add("shell_store_save", [store](CommandArgs&, CommandContext&) { return reply(store->save()); });
  table.add("shell_store_clear", [store](CommandArgs&, CommandContext&) { return reply(store->clear()); });
  // The store has no defaults, so a reset empties it like clear.
  table.add("shell_store_reset", [store](CommandArgs&, CommandContext&) { return reply(store->clear()); });
  table.add("shell_store_get", [store](CommandArgs& args, CommandContext&) {
    std::string key = args.string("key");
    TESSALINE_ARGS_OK();
    return reply_optional(store->get(key));
  });
  table.add("shell_store_set", [store](CommandArgs& args, CommandContext&) {
    std::string key = args.string("key");
    Json value = args.value("value");
    TESSALINE_ARGS_OK();
    return reply(store->set(key, std::move(value)));
  });
  table.add("shell_store_has", [store](CommandArgs& args, CommandContext&) {
    std::string key = args.string("key");
    TESSALINE_ARGS_OK();
    return reply(store->has(key));
  });
  table.add("shell_store_delete", [store](CommandArgs& args, CommandContext&) {
    std::string key = args.string("key");
    TESSALINE_ARGS_OK();
    return reply(store->remove(key));
  });
  table.add("shell_store_keys", [store](CommandArgs&, CommandContext&) { return reply(store->keys()); });
  table.add("shell_store_values", [store](CommandArgs&, CommandContext&) { return reply(store->values()); });
  table.add("shell_store_entries", [store](CommandArgs&, CommandContext&) { return reply(store->entries()); });
  table.add("shell_store_length", [store](CommandArgs&, CommandContext&) { return reply(store->length()); });
}

// A file dialog command: {title?, defaultPath?} in, a path or null out.
template <typename Show>
CommandHandler file_dialog_command(Show show) {
  return [show](CommandArgs& args, CommandContext&) {
    FileDialogOptions options;
    options.title = args.optional_string("title");
    options.default_path = args.optional_string("defaultPath");
    TESSALINE_ARGS_OK();
    // A null path is a normal answer, not a failure. Both dialog builders apply the same kind, so
    // file and message dialogs report it alike.
    return with_kind(reply_optional(show(options)), kNoNativeDialogsKind);
  };
}

// A message dialog command: {title, message, kind?} in, the dialog's answer out.
template <typename Show>
CommandHandler message_dialog_command(Show show) {
  return [show](CommandArgs& args, CommandContext&) {
    MessageDialogOptions options;
    options.title = args.string("title");
    options.message = args.string("message");
    std::optional<std::string> kind = args.optional_string("kind");
    TESSALINE_ARGS_OK();
    // Without a kind the default of MessageDialogOptions stands. An unknown word answers the parse
    // error before show is called, so no dialog appears.
    if (kind) {
      Result<DialogKind> parsed = parse_dialog_kind(*kind);
      if (!parsed.ok()) return CommandReply::Failure(parsed.error());
      options.kind = parsed.value();
    }
    return with_kind(reply(show(options)), kNoNativeDialogsKind);
  };
}

// The lambdas only choose which NativeDialogs method runs; arguments and replies are handled by
// the two builders. dialogs must not be null: in browser mode run() passes browser_dialogs()
// instead of a window's own.
void register_dialog_commands(CommandTable& table, NativeDialogs* dialogs) {
  table.add("shell_dialog_open_folder", file_dialog_command([dialogs](const FileDialogOptions& options) {
              return dialogs->open_folder(options);
            }));
  table.add("shell_dialog_open_file", file_dialog_command([dialogs](const FileDialogOptions& options) {
              return dialogs->open_file(options);
            }));
  table.add("shell_dialog_confirm", message_dialog_command([dialogs](const MessageDialogOptions& options) {
              return dialogs->confirm(options);
            }));
  table.add("shell_dialog_message", message_dialog_command([dialogs](const MessageDialogOptions& options) {
              return dialogs->message(options);
            }));
}

void register_window_and_process_commands(CommandTable& table, const ShellFacilities& shell) {
  // May be null, so both window handlers test it when called. run() destroys the window only after
  // the loop has ended and pending calls are dropped.
  MainWindow* window = shell.window;
  table.add("reload_app_webview", [window](CommandArgs&, CommandContext&) {
    return window ? reply(window->reload()) : CommandReply::Failure(kMissingMainWindowMessage);
  });
  table.add("shell_window_close", [window](CommandArgs&, CommandContext&) {
    return window ? reply(window->close()) : CommandReply::Failure(kMissingMainWindowMessage);
  });
  auto request_exit = shell.request_exit;
  table.add("shell_process_exit", [request_exit](CommandArgs& args, CommandContext&) {
    std::optional<int64_t> code = args.optional_integer("code");
    TESSALINE_ARGS_OK();
    // Checked while still 64 bits wide: after the cast to int, 4294967296 would typically become 0
    // and pass. The upper limit matters because a process status keeps only its low eight bits, so
    // 256 would look like success.
    if (code && (*code < 0 || *code > 255)) {
      return CommandReply::Failure("The exit code must be from 0 to 255.");
    }
    // With run()'s callback this only records the request and tells the loop to quit, so the
    // handler still returns its reply. A missing code means 0.
    request_exit(static_cast<int>(code.value_or(0)), false);
    return CommandReply::Nothing();
  });
  table.add("shell_process_restart", [request_exit](CommandArgs&, CommandContext&) {
    // The 0 has no effect here, since run() looks at the restart flag before the code.
    request_exit(0, true);
    return CommandReply::Nothing();
  });
}

// Progress as update://progress events, at most a few a second: the interface shows each.
class ProgressReporter {
 public:
  explicit ProgressReporter(EventSink& events) : events_(events) {}
  // Sends an event if 250 ms have passed since the last one sent, or if the total is reached.
  // After one sent at 0 ms, a call at 100 ms is dropped, one at 260 ms is sent, and one at 300 ms
  // with 1000 of 1000 bytes is sent despite the short gap. With no total, time alone decides.
  void operator()(int64_t downloaded, std::optional<int64_t> total) {
    auto now = std::chrono::steady_clock::now();
    bool finished = total && downloaded >= *total;
    if (!finished && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    events_.emit("update://progress",
                 Json{{"downloaded", downloaded}, {"total", total ? Json(*total) : Json(nullptr)}});
  }

 private:
  EventSink& events_;
  // Starts at the clock's epoch, so the first call normally counts as overdue and is sent at once.
  std::chrono::steady_clock::time_point last_{};
};

void register_update_commands(CommandTable& table, const ShellFacilities& shell) {
  table.add("shell_update_check", [config = shell.update](CommandArgs&, CommandContext&) {
    return reply_optional(check_for_update(config));
  });
  table.add("shell_update_download_and_install",
            [config = shell.update, target = shell.executable](CommandArgs&, CommandContext& context) {
              // Lives on this handler's stack, so download_and_install must be finished with it
              // when it returns. std::ref keeps one object in use: a copied reporter would carry
              // its own last_ and limit the rate separately.
              ProgressReporter progress(*context.events);
              return reply(download_and_install(config, target, std::ref(progress)));
            });
}

}  // namespace

// Call this once the fields of shell are filled in, as run() does.
void register_shell_commands(CommandTable& table, const ShellFacilities& shell) {
  register_app_commands(table, shell);
  register_store_commands(table, shell.store);
  register_dialog_commands(table, shell.dialogs);
  register_window_and_process_commands(table, shell);
  register_update_commands(table, shell);
}

}  // namespace tessaline
