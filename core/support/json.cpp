#include "core/support/json.h"

#include <limits>

namespace tessaline {

bool json_depth_within(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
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
  if (value.is_number_unsigned()) {
    return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  }
  return value.is_number_integer();
}

}  // namespace tessaline
