// JSON text written as it goes, for replies too large to build as a Json tree first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tessaline {

// Appends one JSON value to a string, member by member. The text is byte for byte what
// to_json_text gives for the same value built as Json: members in the order written, no
// spaces, control characters escaped (\n, \u001f; DEL kept as it is), text that is not valid
// UTF-8 replaced by U+FFFD the same way (one for each byte that cannot start a character, one
// for each cut-off sequence). A table test and every short byte string compare the two.
//
//   JsonWriter out;
//   out.begin_object();
//   out.key("path");
//   out.string("blog/a.md");
//   out.end_object();
//
// Calls must nest correctly (a key before each member's value, ends matching begins); the
// writer does not check.
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // A member's name; the next call writes its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void number(int64_t value);
  void number(uint64_t value);
  // NaN and infinities are written as null, as to_json_text does.
  void number(double value);
  // Other integer types, so number(3) is not ambiguous.
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  void number(T value) {
    if constexpr (std::is_signed_v<T>) {
      number(static_cast<int64_t>(value));
    } else {
      number(static_cast<uint64_t>(value));
    }
  }

  // A value that is already JSON text (from to_json_text or another writer), written as it is.
  void encoded(std::string_view json_text);

  void reserve(size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  // The text written so far; the writer is left empty.
  std::string take();

 private:
  // Every value and key starts here: a comma when a sibling came before.
  void separate();
  void append_escaped(std::string_view text);

  std::string out_;
  bool after_sibling_ = false;
};

}  // namespace tessaline
