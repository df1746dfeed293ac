// Small text helpers shared by the commands.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.
// Bytes that are not valid UTF-8 are kept.
std::string trim_whitespace(std::string_view text);

// The text between straight double quotes, with backslashes, double quotes and control
// characters escaped: a\"b\n becomes "a\\\"b\\n". Used where a message quotes a path.
std::string quoted_text(std::string_view text);

}  // namespace tessaline
