#include "core/commands/command_reply.h"

namespace tessaline {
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

CommandReply with_kind(CommandReply reply, std::string_view kind) {
  if (!reply.ok) reply.kind = std::string(kind);
  return reply;
}

std::string encode_reply(const CommandReply& reply) {
  if (!reply.ok) {
    std::string error = to_json_text(Json(reply.error));
    if (!reply.kind) return enveloped("{\"ok\":false,\"error\":", error);
    return enveloped("{\"ok\":false,\"error\":", error + ",\"kind\":" + to_json_text(Json(*reply.kind)));
  }
  if (reply.encoded_value) return enveloped("{\"ok\":true,\"value\":", *reply.encoded_value);
  return enveloped("{\"ok\":true,\"value\":", to_json_text(reply.value));
}

}  // namespace tessaline
