#include "core/support/json.h"

#include <limits>

namespace tessaline {

Result<SortedJson> parse_json(std::string_view text) {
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
