/*
 * Keeps command handlers by name, runs one so that its reply, an argument error or a thrown
 * std::exception all end as a CommandReply, and writes that reply as JSON text.
 */
#include "core/app/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tessaline {

void CommandTable::add(const std::string& name, CommandHandler handler) {
  // emplace leaves an existing entry untouched and answers false, so a duplicate name ends the
  // process.
  if (!handlers_.emplace(name, std::move(handler)).second) {
    std::fprintf(stderr, "tessaline: command %s registered twice\n", name.c_str());
    std::abort();
  }
}

const CommandHandler* CommandTable::find(const std::string& name) const {
  auto found = handlers_.find(name);
  return found == handlers_.end() ? nullptr : &found->second;
}

CommandReply dispatch(const CommandHandler& handler, const std::string& name, const Json& args,
                      CommandContext& context) {
  CommandArgs reader(name, args);
  try {
    CommandReply reply = handler(reader, context);
    // Checked after the handler has run: an argument error recorded in the reader replaces
    // whatever reply it returned.
    if (!reader.ok()) return CommandReply::Failure(reader.error());
    return reply;
  } catch (const std::exception& error) {
    return CommandReply::Failure(std::string("Internal error: ") + error.what());
  }
}

std::string encode_reply(const CommandReply& reply) {
  // Written around the value rather than copying it into an envelope: replies can be large.
  if (reply.ok) return "{\"ok\":true,\"value\":" + to_json_text(reply.value) + "}";
  return "{\"ok\":false,\"error\":" + to_json_text(Json(reply.error)) + "}";
}

}  // namespace tessaline
