#include "core/support/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/support/json.h"

namespace tessaline {
namespace {

std::string written(std::string_view text) {
  JsonWriter out;
  out.string(text);
  return out.take();
}

std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) text += std::string{kHex[byte >> 4], kHex[byte & 0xF], ' '};
  return text;
}

// The writer must answer exactly what the Json encoding of the same text does.
TEST(JsonWriterString, MatchesTheJsonEncodingForTrickyText) {
  const std::string cases[] = {
      "",
      "plain/ascii.md",
      "quote \" backslash \\ slash /",
      std::string("nul \0 inside", 12),
      "\b\f\n\r\t\x01\x1F\x7F",
      "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80",  // 2-, 3- and 4-byte characters
      "a\xFF" "b",                   // a byte that starts nothing
      "\x80\xBF",                    // stray continuation bytes
      "\xC0\xAF \xC1\xBF",           // overlong two-byte forms
      "\xE0\x80\xAF",                // overlong three-byte form
      "\xED\xA0\x80",                // a surrogate
      "\xF4\x90\x80\x80",            // past U+10FFFF
      "\xF5\x80\x80\x80",            // lead byte past F4
      "\xE2\x82" "x",                // cut off, then ASCII
      "\xE2\x82\xE2\x82\xAC",        // cut off, then a whole character
      "\xF0\x9F\x9A",                // cut off at the end
      "\xC3",                        // a lone lead at the end
      "\xEF\xBF\xBD already replaced",
      "\xEF\xBB\xBF" "bom",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(written(text), to_json_text(Json(text))) << hex(text);
  }
}

// Every string of one or two bytes, and of three and four bytes drawn from the bytes where
// the UTF-8 rules change: a difference in any rule shows up here.
TEST(JsonWriterString, MatchesTheJsonEncodingForEveryShortByteString) {
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(written(one), to_json_text(Json(one))) << hex(one);
    for (int b = 0; b < 256; ++b) {
      std::string two = one + static_cast<char>(b);
      ASSERT_EQ(written(two), to_json_text(Json(two))) << hex(two);
    }
  }
  const unsigned char edges[] = {0x00, 0x1F, '"',  '\\', 'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,
                                 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  const unsigned char short_edges[] = {'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2,
                                       0xE0, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, '\n'};
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        ASSERT_EQ(written(three), to_json_text(Json(three))) << hex(three);
      }
    }
  }
  for (unsigned char a : short_edges) {
    for (unsigned char b : short_edges) {
      for (unsigned char c : short_edges) {
        for (unsigned char d : short_edges) {
          std::string four{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                           static_cast<char>(d)};
          ASSERT_EQ(written(four), to_json_text(Json(four))) << hex(four);
        }
      }
    }
  }
}

// Long plain runs are skipped eight bytes at a time: every byte value, and a character cut
// at each place, must still be seen wherever it falls in a word.
TEST(JsonWriterString, MatchesTheJsonEncodingAtEveryOffsetOfLongText) {
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  for (size_t offset = 0; offset < 17; ++offset) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = plain;
      text[offset] = static_cast<char>(byte);
      ASSERT_EQ(written(text), to_json_text(Json(text))) << offset << " " << hex(text);
    }
    for (std::string_view inserted : {"\xE2\x82\xAC", "\xE2\x82", "\xF0\x9F\x9A\x80", "\xED\xA0\x80"}) {
      std::string text = plain;
      text.replace(offset, inserted.size(), inserted);
      ASSERT_EQ(written(text), to_json_text(Json(text))) << offset << " " << hex(text);
    }
  }
}

TEST(JsonWriter, WritesValuesAndNestingAsTheJsonEncodingDoes) {
  using Build = std::function<void(JsonWriter&)>;
  const std::pair<Build, Json> cases[] = {
      {[](JsonWriter& out) { out.null(); }, nullptr},
      {[](JsonWriter& out) { out.boolean(false); }, false},
      {[](JsonWriter& out) { out.number(0); }, 0},
      {[](JsonWriter& out) { out.number(std::numeric_limits<int64_t>::min()); },
       std::numeric_limits<int64_t>::min()},
      {[](JsonWriter& out) { out.number(std::numeric_limits<uint64_t>::max()); },
       std::numeric_limits<uint64_t>::max()},
      {[](JsonWriter& out) { out.number(1.0); }, 1.0},
      {[](JsonWriter& out) { out.number(-0.0); }, -0.0},
      {[](JsonWriter& out) { out.number(0.1); }, 0.1},
      {[](JsonWriter& out) { out.number(1e100); }, 1e100},
      {[](JsonWriter& out) { out.number(5e-324); }, 5e-324},
      {[](JsonWriter& out) { out.number(123456789012345678.0); }, 123456789012345678.0},
      {[](JsonWriter& out) { out.number(std::nan("")); }, std::nan("")},
      {[](JsonWriter& out) { out.number(-HUGE_VAL); }, -HUGE_VAL},
      {[](JsonWriter& out) {
         out.begin_array();
         out.end_array();
       },
       Json::array()},
      {[](JsonWriter& out) {
         out.begin_object();
         out.end_object();
       },
       Json::object()},
      {[](JsonWriter& out) {
         out.begin_array();
         out.begin_array();
         out.end_array();
         out.begin_object();
         out.end_object();
         out.number(-3);
         out.string("x");
         out.end_array();
       },
       Json::array({Json::array(), Json::object(), -3, "x"})},
      {[](JsonWriter& out) {  // member order kept, keys escaped like strings
         out.begin_object();
         out.key("zeta");
         out.number(1u);
         out.key("a\"\n\xFF");
         out.begin_object();
         out.key("inner");
         out.null();
         out.end_object();
         out.key("list");
         out.begin_array();
         out.boolean(true);
         out.begin_object();
         out.key("k");
         out.string("v");
         out.end_object();
         out.end_array();
         out.key("last");
         out.string("");
         out.end_object();
       },
       Json{{"zeta", 1u},
            {"a\"\n\xFF", {{"inner", nullptr}}},
            {"list", Json::array({true, Json{{"k", "v"}}})},
            {"last", ""}}},
      {[](JsonWriter& out) {  // encoded text spliced in as one value
         out.begin_array();
         out.encoded(to_json_text(Json{{"a", 1}}));
         out.encoded("null");
         out.end_array();
       },
       Json::array({Json{{"a", 1}}, nullptr})},
  };
  for (const auto& [build, expected] : cases) {
    JsonWriter out;
    build(out);
    EXPECT_EQ(out.text(), to_json_text(expected));
  }
}

TEST(JsonWriter, TakeLeavesAnEmptyWriter) {
  JsonWriter out;
  out.begin_array();
  out.number(1);
  out.end_array();
  EXPECT_EQ(out.take(), "[1]");
  out.string("next");  // no comma carried over from the value taken
  EXPECT_EQ(out.take(), "\"next\"");
}

}  // namespace
}  // namespace tessaline
