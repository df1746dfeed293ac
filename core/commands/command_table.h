// The table of named commands and the dispatch of one call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/commands/command_reply.h"
#include "core/commands/event_sink.h"
#include "core/support/command_args.h"
#include "core/support/json.h"

namespace tessaline {

// What the dispatcher hands a command besides its arguments. The event sink is shared, so
// threads a command starts can keep sending after it returned.
struct CommandContext {
  std::shared_ptr<EventSink> events;
};

// A command decodes its arguments with CommandArgs and must not act once decoding failed:
// TESSALINE_ARGS_OK() after the last read answers the decoding failure.
#define TESSALINE_ARGS_OK() \
  if (!args.ok()) return CommandReply::Failure(args.error())

using CommandHandler = std::function<CommandReply(CommandArgs& args, CommandContext& context)>;

// Where a command may run: on the main thread (the window's, for anything that touches it),
// or on any thread, as the bridge's thread that received it when nothing else runs. kAny is
// for file work that never touches the window (the entry commands and the history reads).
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
// one reply, never an escaped exception: "Internal error: <what>", as a last resort.
CommandReply dispatch(const CommandHandler& handler, const std::string& name, const Json& args,
                      CommandContext& context);

}  // namespace tessaline
