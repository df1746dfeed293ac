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
