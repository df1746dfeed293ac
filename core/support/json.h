// The JSON type used on the wire. Ordered, so records keep the member order they are built in.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tessaline {

using Json = nlohmann::ordered_json;

// Serialises without ever throwing: text that is not valid UTF-8 is replaced, not refused.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessaline
