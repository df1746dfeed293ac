// The table of named commands and the dispatch of one call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/support/command_args.h"
#include "core/support/json.h"
#include "core/support/result.h"

namespace tessaline {

// Where the core sends events to the interface (the bridge's event stream).
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

// What the dispatcher hands a command besides its arguments. The event sink is shared, so
// threads a command starts can keep sending after it returned.
struct CommandContext {
  std::shared_ptr<EventSink> events;
};

// A command's answer: a JSON value (null for "nothing") or one message string. A large value
// can come as JSON text already (written by JsonWriter), which the reply carries as it is.
struct CommandReply {
  bool ok = true;
  Json value;
  std::string error;
  std::optional<std::string> encoded_value;  // when set, sent instead of value

  static CommandReply Value(Json value) { return {true, std::move(value), {}, std::nullopt}; }
  static CommandReply Encoded(std::string json_text) {
    return {true, nullptr, {}, std::move(json_text)};
  }
  static CommandReply Nothing() { return {true, nullptr, {}, std::nullopt}; }
  static CommandReply Failure(std::string message) {
    return {false, nullptr, std::move(message), std::nullopt};
  }
  static CommandReply From(const Status& status) {
    return status.ok() ? Nothing() : Failure(status.message());
  }
};

// A command decodes its arguments with CommandArgs and must not act once decoding failed:
// TESSALINE_ARGS_OK() after the last read answers the decoding failure.
#define TESSALINE_ARGS_OK() \
  if (!args.ok()) return CommandReply::Failure(args.error())

using CommandHandler = std::function<CommandReply(CommandArgs& args, CommandContext& context)>;

// The value, null when the operation found none, or its failure.
template <typename T>
CommandReply reply_optional(const Result<std::optional<T>>& result) {
  if (!result.ok()) return CommandReply::Failure(result.error());
  return result.value() ? CommandReply::Value(Json(*result.value())) : CommandReply::Nothing();
}

// Where a command may run: on the main thread (the window's, for anything that touches it),
// or on any thread, as the bridge's thread that received it when nothing else runs.
enum class CommandThread { kMain, kAny };

class CommandTable {
 public:
  // Adding a name twice is a programming error and aborts.
  void add(const std::string& name, CommandHandler handler, CommandThread thread = CommandThread::kMain);
  const CommandHandler* find(const std::string& name) const;
  // kMain for a name not in the table.
  CommandThread thread_of(const std::string& name) const;

 private:
  struct Command {
    CommandHandler handler;
    CommandThread thread;
  };
  std::map<std::string, Command> commands_;
};

// Runs one call of a known command to completion. A handler that throws still gets exactly
// one reply, never an escaped exception.
CommandReply dispatch(const CommandHandler& handler, const std::string& name, const Json& args,
                      CommandContext& context);

// {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
std::string encode_reply(const CommandReply& reply);

}  // namespace tessaline
