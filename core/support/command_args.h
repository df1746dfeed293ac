// The one decoder of command arguments. Every command reads its arguments through it, in the
// order of its argument list; the first argument that cannot be decoded ends the call with
// "invalid args `{key}` for command `{command}`: {detail}", and later arguments are not read.
// The details: "command {command} missing required key {key}", "invalid type: {found},
// expected {what}" or "invalid value: {found}, expected {what}", where found names the JSON
// value (`floating point 1.5`, `string "x"`); an array element's failure ends
// "(element {index})". Subsystem operations take plain data and know nothing of JSON: a
// command's handler is the only place that decodes and encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/support/json.h"
#include "core/support/result.h"

namespace tessaline {

// Bytes the parser may read past the end of a body (it reads whole blocks). A body string with
// this much spare capacity is parsed where it lies; any other is copied once.
constexpr size_t kCommandBodyPadding = 64;

// The arguments of a call from its request body: an empty body is {}; a body nesting deeper
// than kMaxJsonDepth fails with "The request body nests deeper than 512 levels."; anything else
// but a JSON object fails with "The request body must be a JSON object.". Arrays made only of
// integers 0 to 255 (a file's bytes, empty arrays too) are kept as compact byte strings rather
// than one JSON value per byte (a 10 MB image is about 35 MB of digits); the readers treat them
// exactly like arrays, messages included. Otherwise the tree is what nlohmann's own parse
// gives: non-negative integers unsigned, integers beyond 64 bits as floats, a repeated key in
// its first place with its last value (numbers of more than 18 digits are read by nlohmann, as
// simdjson 3.0.1 misreads some). Invalid UTF-8, a raw NUL in a string and anything after the
// object fail as not an object. One parser is kept between calls (a fresh one's buffers cost
// more to fault in than the parse); an ordinary body, up to 1 MiB, shrinks the buffers a large
// image left behind.
Result<Json> parse_command_arguments(const std::string& body);

class CommandArgs {
 public:
  // args must be a JSON object; keys that no reader asks for are ignored.
  // args must outlive the reader.
  CommandArgs(std::string command, const Json& args);
  CommandArgs(std::string command, Json&& args) = delete;

  // Each reader answers the decoded value, or an empty value once decoding has failed.
  // Integers are JSON integer literals that fit a signed 64-bit value: 1.5 and 1.0 fail.
  std::string string(const char* key);
  bool boolean(const char* key);
  int64_t integer(const char* key);
  // null and an absent key both mean that no value was given.
  std::optional<std::string> optional_string(const char* key);
  std::optional<int64_t> optional_integer(const char* key);
  // At most max_count strings; a longer array fails ("invalid length 20001, expected at most
  // 20000 strings").
  std::vector<std::string> strings(const char* key, size_t max_count = SIZE_MAX);
  // An array whose elements are integers or null; null and an absent key mean no array.
  std::optional<std::vector<std::optional<int64_t>>> optional_integers_or_nulls(const char* key);
  // An array of integers 0 to 255.
  std::vector<uint8_t> bytes(const char* key);
  // Any JSON value, null included, exactly as sent (byte arrays become plain arrays again).
  Json value(const char* key);

  bool ok() const { return error_.empty(); }
  // The failure message of the first argument that could not be decoded.
  const std::string& error() const { return error_; }

 private:
  // The value under key, or nullptr when it is absent or decoding already failed.
  // A missing key of a required argument records the failure.
  const Json* required(const char* key);
  const Json* optional(const char* key);
  void fail(const char* key, const std::string& detail);

  std::string command_;
  const Json& args_;
  std::string error_;
};

}  // namespace tessaline
