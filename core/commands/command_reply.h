// A command's answer and the one way to make it from an operation's outcome.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/json.h"
#include "core/support/result.h"

namespace tessaline {

// A JSON value (null for "nothing") or one message string. A large value can come as JSON
// text already (written by JsonWriter), which the reply carries as it is. A failure the
// interface must branch on also names its kind ("needs_install"); the message stays the text
// the interface shows.
struct CommandReply {
  bool ok = true;
  Json value;
  std::string error;
  std::optional<std::string> encoded_value;  // when set, sent instead of value
  std::optional<std::string> kind;           // failures only

  static CommandReply Value(Json value) {
    return {true, std::move(value), {}, std::nullopt, std::nullopt};
  }
  static CommandReply Encoded(std::string json_text) {
    return {true, nullptr, {}, std::move(json_text), std::nullopt};
  }
  static CommandReply Nothing() { return {true, nullptr, {}, std::nullopt, std::nullopt}; }
  static CommandReply Failure(std::string message) {
    return {false, nullptr, std::move(message), std::nullopt, std::nullopt};
  }
  static CommandReply From(const Status& status) {
    return status.ok() ? Nothing() : Failure(status.error());
  }
};

// A value as the reply's JSON: the to_json overload declared for its type (found by its
// namespace), else Json's own conversion (text, numbers, Json, lists of them).
template <typename T>
Json reply_value(const T& value) {
  if constexpr (requires { to_json(value); }) {
    return to_json(value);
  } else {
    return Json(value);
  }
}

template <typename T>
CommandReply reply(const Result<T>& result) {
  return result.ok() ? CommandReply::Value(reply_value(result.value()))
                     : CommandReply::Failure(result.error());
}

inline CommandReply reply(const Status& status) { return CommandReply::From(status); }

// The value, null when the operation found none, or its failure.
template <typename T>
CommandReply reply_optional(const Result<std::optional<T>>& result) {
  if (!result.ok()) return CommandReply::Failure(result.error());
  return result.value() ? CommandReply::Value(reply_value(*result.value())) : CommandReply::Nothing();
}

// The same reply, a failure marked with its kind.
CommandReply with_kind(CommandReply reply, std::string_view kind);

// {"ok":true,"value":...}, or {"ok":false,"error":"..."} with "kind":"..." after the error
// when the failure has one.
std::string encode_reply(const CommandReply& reply);

}  // namespace tessaline
