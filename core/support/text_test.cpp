#include "core/support/text.h"

#include <gtest/gtest.h>

#include "core/support/os_error.h"

namespace tessaline {
namespace {

TEST(TrimWhitespace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"  /Users/me/site \n", "/Users/me/site"},
      {"\t\r\n\v\f", ""},
      {"\xC2\xA0/site\xE3\x80\x80", "/site"},            // no-break space, ideographic space
      {"\xE2\x80\x80\xE2\x80\xA8x\xE2\x80\xAF", "x"},   // en quad, line separator, narrow nbsp
      {"a b", "a b"},                                   // inner white space stays
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},         // zero-width space is not white space
      {" caf\xC3\xA9 ", "caf\xC3\xA9"},
      {"\xFF  ", "\xFF"},                               // invalid bytes are kept
      {" \xE2\x80", "\xE2\x80"},                         // a cut-off sequence is kept
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(trim_whitespace(input), expected) << input;
}

// The checker reads 64-byte blocks, so each sequence is also tried where it straddles a block
// boundary or ends the text, inside ASCII and inside multi-byte text.
TEST(IsValidUtf8, AcceptsWellFormedTextAnywhereInTheBuffer) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},              // U+20AC
      {"\xF0\x9F\x9A\x80", true},          // U+1F680
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last code point
      {"\xEF\xBB\xBF", true},              // a byte-order mark is a character
      {"\xC0\xAF", false},                  // overlong /
      {"\xE0\x80\xAF", false},              // overlong /, three bytes
      {"\xF0\x80\x80\xAF", false},          // overlong /, four bytes
      {"\xED\xA0\x80", false},              // U+D800, a surrogate
      {"\xED\xBF\xBF", false},              // U+DFFF
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},      // five-byte form
      {"\x80", false},                      // continuation without a lead
      {"\xC3", false},                      // cut off at the end
      {"\xE2\x82", false},
      {"\xF0\x9F\x9A", false},
      {"\xC3(", false},                     // lead followed by ASCII
      {"\xFE", false},
      {"\xFF", false},
  };
  const std::string fillers[] = {"a", "\xCE\xB1"};  // ASCII, Greek alpha
  for (const auto& [sequence, valid] : cases) {
    EXPECT_EQ(is_valid_utf8(sequence), valid) << sequence;
    for (const std::string& filler : fillers) {
      for (size_t before : {1, 31, 62, 63, 64, 65, 127, 200}) {
        std::string prefix;
        while (prefix.size() + filler.size() <= before) prefix += filler;
        for (const std::string& text : {prefix + sequence, prefix + sequence + prefix}) {
          EXPECT_EQ(is_valid_utf8(text), valid) << before << " " << sequence;
        }
      }
    }
  }
}

// Every text of up to two bytes, and four-byte texts over the bytes where the rules change:
// the check agrees with the decoder that to_valid_utf8 repairs with.
TEST(IsValidUtf8, AgreesWithTheRepairingDecoder) {
  auto agrees = [](const std::string& text) {
    return is_valid_utf8(text) == (to_valid_utf8(text) == text);
  };
  for (int a = 0; a < 256; ++a) {
    ASSERT_TRUE(agrees(std::string(1, char(a)))) << a;
    for (int b = 0; b < 256; ++b) ASSERT_TRUE(agrees({char(a), char(b)})) << a << " " << b;
  }
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        for (unsigned char d : edges) {
          std::string text{char(a), char(b), char(c), char(d)};
          ASSERT_TRUE(agrees(text)) << int(a) << " " << int(b) << " " << int(c) << " " << int(d);
          ASSERT_TRUE(agrees(std::string(61, 'x') + text)) << "across a block boundary";
        }
      }
    }
  }
}

TEST(QuotedText, EscapesLikeADebugString) {
  const std::pair<std::string, std::string> cases[] = {
      {"/Users/me/site/src/content", "\"/Users/me/site/src/content\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"bell\x07", "\"bell\\u{7}\""},
      {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
      {"bad\xFF", "\"bad\\xFF\""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(quoted_text(input), expected) << input;
}

TEST(OsErrorText, SystemTextThenNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)),
            "Permission denied (os error 13)");
}

}  // namespace
}  // namespace tessaline
