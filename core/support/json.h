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

// How deep JSON may nest. Copying, comparing or printing a value recurses once per level, so a
// crafted file or request of thousands of nested arrays would overflow the stack. A deeper
// request body is refused; a deeper metadata file (history index, trash metadata, settings)
// counts as damaged under that file's own rule, and a deeper schema file as no schema.
constexpr size_t kMaxJsonDepth = 512;

// True when no array or object in text nests deeper than limit (brackets inside strings do
// not count). Text that is not JSON may still pass: the parser judges that.
bool json_depth_within(std::string_view text, size_t limit = kMaxJsonDepth);

// Parses JSON text, or answers the parser's description of what is wrong (nesting deeper than
// kMaxJsonDepth included).
Result<SortedJson> parse_json(std::string_view text);

// True when value is a JSON integer that fits a signed 64-bit value (1.0 is not an integer).
bool is_int64(const SortedJson& value);

}  // namespace tessaline
