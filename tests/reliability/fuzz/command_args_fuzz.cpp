// The bridge's argument decoder on arbitrary bodies: it never crashes, and it answers exactly
// what a plain nlohmann parse of the same body answers, byte arrays kept compact or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/support/command_args.h"

namespace {

using tessaline::CommandArgs;
using tessaline::Json;

// Everything every reader says about key "v".
std::string readings(const Json& args) {
  std::string out;
  {
    CommandArgs a("c", args);
    auto bytes = a.bytes("v");
    out += std::string(bytes.begin(), bytes.end()) + "|" + a.error() + "\n";
  }
  {
    CommandArgs a("c", args);
    for (const std::string& s : a.strings("v")) out += s + ",";
    out += "|" + a.error() + "\n";
  }
  {
    CommandArgs a("c", args);
    out += a.string("v") + "|" + a.error() + "\n";
  }
  {
    CommandArgs a("c", args);
    out += std::to_string(a.integer("v")) + "|" + a.error() + "\n";
  }
  {
    CommandArgs a("c", args);
    out += tessaline::to_json_text(a.value("v")) + "|" + a.error() + "\n";
  }
  return out;
}

// Every member, in order, as value() gives it back: numbers, strings and repeated keys too.
std::string members(const Json& args) {
  std::string out;
  for (const auto& [key, unused] : args.items()) {
    CommandArgs a("c", args);
    out += key + "=" + tessaline::to_json_text(a.value(key.c_str())) + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  // Read where it lies (room to spare past the end) and copied (none): the same answer.
  std::string roomy;
  roomy.reserve(size + tessaline::kCommandBodyPadding);
  roomy = body;
  std::string tight(body);
  tight.shrink_to_fit();
  tessaline::Result<Json> compact = tessaline::parse_command_arguments(roomy);
  tessaline::Result<Json> copied = tessaline::parse_command_arguments(tight);
  if (copied.ok() != compact.ok() || copied.error() != compact.error() ||
      (compact.ok() && copied.value() != compact.value())) {
    std::abort();
  }
  if (body.empty()) return 0;
  if (compact.error() == "The request body nests deeper than 512 levels.") {
    if (tessaline::json_depth_within(body)) std::abort();
    return 0;
  }
  // nlohmann takes a raw NUL for the end of the text; JSON never holds one, and the decoder
  // refuses them.
  Json plain = Json::parse(body, nullptr, false);
  bool plain_object = !plain.is_discarded() && plain.is_object() &&
                      body.find('\0') == std::string_view::npos;
  if (compact.ok() != plain_object) std::abort();
  if (!compact.ok()) return 0;
  if (readings(compact.value()) != readings(plain)) std::abort();
  if (members(compact.value()) != members(plain)) std::abort();
  return 0;
}
