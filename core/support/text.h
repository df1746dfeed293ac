// Small text helpers shared by the commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.
// Bytes that are not valid UTF-8 are kept.
std::string trim_whitespace(std::string_view text);

// The text without the Unicode white space at its start.
std::string_view trim_leading_whitespace(std::string_view text);

// The text between straight double quotes, with backslashes, double quotes and control
// characters escaped: a\"b\n becomes "a\\\"b\\n". Used where a message quotes a path.
std::string quoted_text(std::string_view text);

// The byte length of the UTF-8 character that starts at text[pos] (1 for a stray byte), never
// past the end of text.
size_t utf8_char_length(std::string_view text, size_t pos);

// The offset where the UTF-8 character holding text[pos] starts (pos itself when it starts one).
size_t utf8_char_start(std::string_view text, size_t pos);

// The text with A-Z lower-cased and every other byte kept. Names compared against ASCII words
// (extensions, say) need nothing more.
std::string lowercase_ascii(std::string_view text);

// The bytes as lowercase hexadecimal, two characters a byte.
std::string hex_lowercase(std::string_view bytes);

// True when text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with each invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The non-empty pieces of text between its slashes: "a//b/" gives "a", "b".
std::vector<std::string_view> slash_pieces(std::string_view text);

}  // namespace tessaline
