/*
 * Turns JSON text into a SortedJson or a message, and answers two questions about JSON: how deep
 * it nests and whether a number fits int64_t. parse_json reads the text twice: first DepthCheck
 * follows the parser's events without building a tree, and only text that passes is parsed into a
 * value.
 */
#include "core/support/json.h"

#include <limits>

namespace tessaline {

namespace {

// Parses without building anything, only counting levels: stops at the first one too deep.
class DepthCheck {
 public:
  explicit DepthCheck(size_t limit) : limit_(limit) {}
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(SortedJson::number_integer_t) { return true; }
  bool number_unsigned(SortedJson::number_unsigned_t) { return true; }
  bool number_float(SortedJson::number_float_t, const SortedJson::string_t&) { return true; }
  bool string(SortedJson::string_t&) { return true; }
  bool binary(SortedJson::binary_t&) { return true; }
  bool key(SortedJson::string_t&) { return true; }
  bool start_object(std::size_t) { return deeper(); }
  bool start_array(std::size_t) { return deeper(); }
  bool end_object() { return shallower(); }
  bool end_array() { return shallower(); }
  // Stops the scan but leaves too_deep_ false, so malformed text passes the depth check and
  // parse_json reports the actual syntax error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
  bool too_deep() const { return too_deep_; }

 private:
  bool deeper() {
    // With a limit of 2, "[[" reaches depth 2 and goes on; a third "[" makes it 3 and stops.
    // Returning false ends the parse, so no later event can reset the flag.
    too_deep_ = ++depth_ > limit_;
    return !too_deep_;
  }
  bool shallower() {
    --depth_;
    return true;
  }

  size_t limit_;
  size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

bool json_depth_within(std::string_view text, size_t limit) {
  DepthCheck check(limit);
  // The result is ignored because it is false for bad syntax as well as for depth; only the flag
  // tells them apart.
  SortedJson::sax_parse(text, &check);
  return !check.too_deep();
}

Result<SortedJson> parse_json(std::string_view text) {
  if (!json_depth_within(text)) {
    return Result<SortedJson>::Error("nesting deeper than " + std::to_string(kMaxJsonDepth) +
                                     " levels");
  }
  try {
    return Result<SortedJson>::Ok(SortedJson::parse(text));
  } catch (const SortedJson::exception& error) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without the bracketed tag.
    std::string message = error.what();
    size_t tag_end = message.find("] ");
    if (message.rfind("[json.exception.", 0) == 0 && tag_end != std::string::npos) {
      message.erase(0, tag_end + 2);
    }
    return Result<SortedJson>::Error(message);
  }
}

bool is_int64(const SortedJson& value) {
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this test must come first. 9223372036854775807 passes; one more does not.
  if (value.is_number_unsigned()) {
    return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  }
  return value.is_number_integer();
}

}  // namespace tessaline
