// The bridge's argument decoder on arbitrary bodies: it never crashes, and its fast path for
// byte arrays answers exactly what a plain JSON parse of the same body answers.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  tessaline::Result<Json> compact = tessaline::parse_command_arguments(body);
  if (body.empty()) return 0;
  Json plain = Json::parse(body, nullptr, false);
  bool plain_object = !plain.is_discarded() && plain.is_object();
  if (compact.ok() != plain_object) std::abort();
  if (compact.ok() && readings(compact.value()) != readings(plain)) std::abort();
  return 0;
}
