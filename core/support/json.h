// The JSON type used on the wire. Ordered, so records keep the member order they are built in.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/support/result.h"

namespace tessaline {

// Wire records: members stay in the order they are built in.
using Json = nlohmann::ordered_json;

// Metadata files the core writes into a project: members in ascending key order.
using SortedJson = nlohmann::json;

// Serialises without ever throwing: text that is not valid UTF-8 is replaced, not refused.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Metadata file text: two-space indentation, keys in ascending order, no trailing newline.
inline std::string to_metadata_text(const SortedJson& value) {
  return value.dump(2, ' ', false, SortedJson::error_handler_t::replace);
}

// Parses JSON text, or answers the parser's description of what is wrong.
Result<SortedJson> parse_json(std::string_view text);

// True when value is a JSON integer that fits a signed 64-bit value (1.0 is not an integer).
bool is_int64(const SortedJson& value);

}  // namespace tessaline
