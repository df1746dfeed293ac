#include "core/search/search_pattern.h"

#include <gtest/gtest.h>

#include "core/search/project_search.h"

namespace tessaline {
namespace {

// The first match of text under a query, as "begin-end" or "none" or the build error.
std::string first_match(const char* query, bool case_sensitive, bool whole_word, bool use_regex,
                        std::string_view text) {
  auto pattern = build_search_regex(query, case_sensitive, whole_word, use_regex);
  if (!pattern.ok()) return pattern.error();
  Span match;
  if (!pattern.value()->find(text, 0, &match)) return "none";
  return std::to_string(match.begin) + "-" + std::to_string(match.end);
}

TEST(BuildSearchRegex, QueriesAndFlags) {
  struct Case {
    const char* query;
    bool case_sensitive, whole_word, use_regex;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"  foo  ", true, false, false, "a foo b", "2-5"},        // literal queries are trimmed
      {"  foo  ", true, false, true, "a foo b", "none"},         // patterns keep their spaces
      {"  foo  ", true, false, true, "a  foo  b", "1-8"},
      {"a.b", true, false, false, "axb a.b", "4-7"},             // literal: . is a dot
      {"cat", true, true, false, "concatenate the cat", "16-19"},
      {"cat", true, true, true, "concatenate", "3-6"},           // whole word ignored for patterns
      {"c++", true, true, false, "c++ c++x", "4-7"},             // a word character must follow
      {"c++", true, true, false, "c++ c++", "none"},
      {"\xC3\xA9", false, false, false, "\xC3\x89t\xC3\xA9", "0-2"},     // é finds É
      {"\xC3\xA9", true, false, false, "\xC3\x89t\xC3\xA9", "3-5"},
      {"caf", true, true, false, "caf\xC3\xA9 caf", "6-9"},              // é is a word character
      {"caf\xC3\xA9", true, true, false, "le caf\xC3\xA9 noir", "3-8"},
      {"caf\xC3\xA9", true, true, false, "caf\xC3\xA9s", "none"},
      {"\\w+", true, false, true, "-- na\xC3\xAFve", "3-9"},             // Unicode \w
      {"\\d+", true, false, true, "x \xD9\xA3\xD9\xA4", "2-6"},          // Arabic-Indic digits
      {"a\\sb", true, false, true, "a\xC2\xA0" "b", "0-4"},              // no-break space
      {"[\\w-]+", true, false, true, "  \xC3\xBC-x  ", "2-6"},
      {"(", true, false, true, "", "Invalid pattern: missing ): ("},
      {"(?=a)", true, false, true, "", "Invalid pattern: invalid perl operator: (?="},
      {"(a)\\1", true, false, true, "", "Invalid pattern: invalid escape sequence: \\1"},
      {"(", true, false, false, "a(b", "1-2"},                           // literal: no error
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_match(c.query, c.case_sensitive, c.whole_word, c.use_regex, c.text), c.expected)
        << c.query << " in " << c.text;
  }
}

TEST(UnicodePerlClasses, RewritesOnlyTheClassEscapes) {
  const std::pair<const char*, std::string> cases[] = {
      {"a\\d", "a\\p{Nd}"},
      {"\\D", "\\P{Nd}"},
      {"\\\\w", "\\\\w"},  // an escaped backslash, then a plain w
      {"\\Q\\w\\E\\w", "\\Q\\w\\E[\\p{L}\\p{M}\\p{Nd}\\p{Pc}\\p{Nl}\\x{200C}\\x{200D}\\x{24B6}-\\x{24E9}]"},
      {"[\\d_]", "[\\p{Nd}_]"},
      {"[\\W]", "[\\W]"},  // cannot be written as a Unicode class inside brackets
      {"[]\\d]", "[]\\p{Nd}]"},
      {"[[:alpha:]\\d]", "[[:alpha:]\\p{Nd}]"},
      {"\\bx\\b", "\\bx\\b"},
      {"\\p{Greek}", "\\p{Greek}"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(unicode_perl_classes(pattern), expected) << pattern;
  EXPECT_EQ(unicode_perl_classes("\\s"), "[\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}]");
  EXPECT_EQ(unicode_perl_classes("\\S"), "[^\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}]");
}

// The one-pass search of a whole text must answer exactly what matching each line does.
TEST(SearchText, OnePassAgreesWithLineByLine) {
  const std::string texts[] = {
      "title: Post\n\nfoo bar foo\n  foo\nlast foo",
      "a\n\n\nb\n",
      "",
      "\n",
      "x\ny\n",
      "caf\xC3\xA9 cat\nconcatenate\ncat\n",
      "end of line$\n^start\n",
      "crlf foo\r\nFoo cat\r\n\r\nlast\rfoo",
      // Case variants outside ASCII: KELVIN SIGN, LONG S, dotted capital I, accented capitals.
      "\xE2\x84\xAA" "elvin \xC5\xBF" "ilk\nD\xC4\xB0SK\nCAF\xC3\x89 caf\xC3\xA9\n",
      // Long lines, so matches fall on both sides of 16-byte steps and in the tail.
      "0123456789abcdefFOO 0123456789abcdef foo\n0123456789abcde cat 0123456789abcdefghijklmnopqrstuvwxyzfoo",
      // More line feeds before a hit than a byte can count.
      std::string(5000, '\n') + "foo cat\n" + std::string(300, 'a') + "\n\nx FOO",
  };
  struct Query {
    const char* query;
    bool case_sensitive, whole_word, use_regex;
  };
  const Query queries[] = {
      {"foo", true, false, false}, {"FOO", false, false, false}, {"^", true, false, true},
      {"$", true, false, true},    {"^$", true, false, true},    {"o$", true, false, true},
      {"^\\s*foo", true, false, true}, {"\\s+", true, false, true}, {"[^a]", true, false, true},
      {"x*", true, false, true},   {"cat", true, true, false},   {"\\bcat\\b", true, false, true},
      {".*", true, false, true},   {"(?s).", true, false, true}, {"a\\nb", true, false, true},
      {"\\Ax", true, false, true}, {"y\\z", true, false, true},  {"(?-m)^b", true, false, true},
      {"$", true, false, false},   {"kelvin", false, false, false}, {"SILK", false, false, false},
      {"disk", false, false, false}, {"caf\xC3\xA9", false, false, false}, {"Foo", false, true, false},
      {"foo\r", true, false, false}, {"o c", false, false, false}, {"cat", false, true, false},
      {"\xE2\x84\xAA", false, false, false},
  };
  auto describe = [](const std::vector<SearchHit>& hits) {
    std::string text;
    for (const SearchHit& hit : hits) {
      text += std::to_string(hit.line) + ":" + std::to_string(hit.col) + ":" + hit.preview + "|";
    }
    return text;
  };
  for (const Query& q : queries) {
    auto pattern = build_search_regex(q.query, q.case_sensitive, q.whole_word, q.use_regex);
    ASSERT_TRUE(pattern.ok()) << q.query << ": " << pattern.error();
    for (const std::string& text : texts) {
      std::vector<SearchHit> fast, reference;
      search_text(*pattern.value(), "p.md", text, fast);
      search_text_by_lines(*pattern.value(), "p.md", text, reference);
      EXPECT_EQ(describe(fast), describe(reference)) << q.query << " in " << ::testing::PrintToString(text);
    }
  }
}

// find_bytes against a plain search of the lower-cased text, from every start, with needles
// that begin and end at every offset of a 16-byte step.
TEST(FindBytes, AgreesWithAPlainSearch) {
  std::string text;
  for (int i = 0; i < 70; ++i) text += "xY-z\xC3\xA9" "aB"[i % 8];
  text += "Needle@[needle`{NEEDLE";
  std::string lowered = text;
  for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  const char* needles[] = {"needle", "@[n", "e`{", "y-z", "ab", "x", ("\xC3\xA9" "a"), "zzz", "le@[needle`{needle"};
  for (const char* needle : needles) {
    for (size_t from = 0; from <= text.size() + 1; ++from) {
      size_t folded = from > lowered.size() ? std::string::npos : lowered.find(needle, from);
      size_t exact = from > text.size() ? std::string::npos : text.find(needle, from);
      EXPECT_EQ(find_bytes(text, from, needle, true), folded) << needle << " from " << from;
      EXPECT_EQ(find_bytes(text, from, needle, false), exact) << needle << " from " << from;
    }
  }
  // Folding makes only letters meet their other case: '@' is not '`', '[' is not '{'.
  EXPECT_EQ(find_bytes("`{", 0, "@[", true), std::string::npos);
}

TEST(RequiredBytesOfLiteral, LongestRunThatFoldsWithinAscii) {
  const struct {
    const char* literal;
    bool case_sensitive;
    const char* bytes;
  } cases[] = {
      {"MariGold", false, "marigold"},  {"MariGold", true, "MariGold"},
      {"wayfinder", false, "wayfinder"}, {"Kiosk", false, "io"},
      {"caf\xC3\xA9 au lait", false, " au lait"}, {"\xCE\xB1\xCE\xB2", false, ""},
      {"sks", false, ""},               {"2023-04-17", false, "2023-04-17"},
  };
  for (const auto& c : cases) {
    RequiredBytes required = required_bytes_of_literal(c.literal, c.case_sensitive);
    EXPECT_EQ(required.bytes, c.bytes) << c.literal;
    EXPECT_EQ(required.fold, !c.case_sensitive) << c.literal;
  }
}

// The folding rule of required_bytes_of_literal rests on the engine's case tables: the only
// characters outside ASCII that match an ASCII character in any case are U+017F and U+212A.
TEST(RequiredBytesOfLiteral, EngineFoldsOnlyLongSAndKelvinIntoAscii) {
  auto any_ascii = build_search_regex("[\\x00-\\x7F]", false, false, true);
  ASSERT_TRUE(any_ascii.ok()) << any_ascii.error();
  std::vector<uint32_t> folded;
  for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8 = cp < 0x800 ? std::string{char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))}
                       : cp < 0x10000
                           ? std::string{char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)),
                                         char(0x80 | (cp & 0x3F))}
                           : std::string{char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)),
                                         char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    Span match;
    if (any_ascii.value()->find(utf8, 0, &match)) folded.push_back(cp);
  }
  EXPECT_EQ(folded, (std::vector<uint32_t>{0x17F, 0x212A}));
}

}  // namespace
}  // namespace tessaline
