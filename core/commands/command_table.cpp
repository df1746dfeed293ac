/*
 * Stores each command's handler with the thread it may run on, and turns one call into one reply.
 * Lookups hand out a pointer into the map, which later additions leave valid because map nodes do
 * not move.
 */
#include "core/commands/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tessaline {

void CommandTable::add(const std::string& name, CommandHandler handler, CommandThread thread) {
  if (!commands_.emplace(name, Command{std::move(handler), thread}).second) {
    std::fprintf(stderr, "tessaline: command %s registered twice\n", name.c_str());
    std::abort();
  }
}

const CommandHandler* CommandTable::find(const std::string& name) const {
  auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : &found->second.handler;
}

CommandThread CommandTable::thread_of(const std::string& name) const {
  auto found = commands_.find(name);
  return found == commands_.end() ? CommandThread::kMain : found->second.thread;
}

CommandReply dispatch(const CommandHandler& handler, const std::string& name, const Json& args,
                      CommandContext& context) {
  CommandArgs reader(name, args);
  try {
    CommandReply reply = handler(reader, context);
    // Checked after the handler returns, so a decoding failure replaces whatever it answered;
    // effects it already had are not undone.
    if (!reader.ok()) return CommandReply::Failure(reader.error());
    return reply;
  } catch (const std::exception& error) {
    return CommandReply::Failure(std::string("Internal error: ") + error.what());
  }
}

}  // namespace tessaline
