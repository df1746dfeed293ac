#include "core/commands/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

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
    if (!reader.ok()) return CommandReply::Failure(reader.error());
    return reply;
  } catch (const std::exception& error) {
    return CommandReply::Failure(std::string("Internal error: ") + error.what());
  }
}

namespace {

// The envelope written around the value's text rather than copying the value into a Json
// envelope: replies can be large.
std::string enveloped(std::string_view head, std::string_view value) {
  std::string text;
  text.reserve(head.size() + value.size() + 1);
  text += head;
  text += value;
  text += '}';
  return text;
}

}  // namespace

std::string encode_reply(const CommandReply& reply) {
  if (!reply.ok) return enveloped("{\"ok\":false,\"error\":", to_json_text(Json(reply.error)));
  if (reply.encoded_value) return enveloped("{\"ok\":true,\"value\":", *reply.encoded_value);
  return enveloped("{\"ok\":true,\"value\":", to_json_text(reply.value));
}

}  // namespace tessaline
