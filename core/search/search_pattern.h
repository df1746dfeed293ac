// The pattern a query and its flags stand for, shared by search and replace.
//
// The engine is RE2: linear time, so no back-references or look-around (such patterns fail
// with "Invalid pattern: " and RE2's own text, taken from compiling the query exactly as
// written). Case folding is RE2's, which is Unicode. POSIX classes such as [[:alpha:]] stay
// ASCII.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace re2 {
class RE2;
}

namespace tessaline {

// A match: byte offsets into the text searched.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

// Rewrites \w, \d, \s (and \W, \D, \S outside brackets, \D inside) to their Unicode classes,
// since the engine's own are ASCII: \w to letters, marks, decimal digits, connector
// punctuation, letter numbers, the two joiners and the circled letters; \d to \p{Nd}; \s to
// Unicode white space. Inside brackets \W and \S keep the ASCII meaning (a complement cannot be
// spliced into a bracket class). \b keeps the engine's ASCII meaning (the engine cannot
// express a Unicode boundary).
std::string unicode_perl_classes(std::string_view pattern);

// True for a Unicode word character (letters, marks, decimal digits, connector punctuation).
bool is_word_char(std::string_view utf8_char);

// Where needle next occurs in text at or after from (npos when nowhere), sixteen bytes a step
// where SSE2 is there. With fold, ASCII letters match in either case and needle must be
// lower-case; other bytes match exactly.
size_t find_bytes(std::string_view text, size_t from, std::string_view needle, bool fold);

// Bytes that every match of a pattern holds, looked for before the engine runs.
struct RequiredBytes {
  std::string bytes;  // empty when nothing is known
  bool fold = false;  // ASCII letters in either case (bytes lower-case)
};

// What every match of a literal holds: the literal itself when case matters; otherwise its
// longest run of ASCII characters whose case variants are all ASCII (so not k or s: U+212A
// and U+017F fold to them), compared in either case. A unit test checks over every code point
// that the engine folds nothing else outside ASCII into ASCII.
RequiredBytes required_bytes_of_literal(std::string_view literal, bool case_sensitive);

class SearchPattern {
 public:
  SearchPattern(std::unique_ptr<re2::RE2> regex, std::unique_ptr<re2::RE2> line_regex,
                bool whole_word_literal, RequiredBytes required = {});
  ~SearchPattern();
  SearchPattern(SearchPattern&&) noexcept;
  SearchPattern& operator=(SearchPattern&&) noexcept;

  // The leftmost match starting at or after from; the text before from is context (for ^ and
  // word boundaries). With groups, also the capture groups (empty views for groups that did not
  // take part) with group 0 the whole match.
  bool find(std::string_view text, size_t from, Span* match,
            std::vector<std::string_view>* groups = nullptr) const;

  // Searches a whole buffer line by line in one pass when that gives exactly the answers of
  // matching each line on its own: possible for text without \r. Calls on_line(line_begin,
  // match) for the first match of each line, in order.
  bool can_search_buffer(std::string_view text) const;
  template <typename OnLine>
  void search_buffer(std::string_view text, OnLine on_line) const;

  // Where a match may be found: the next place at or after from holding the bytes every
  // match holds, or npos. Only for patterns that know such bytes (has_required()).
  bool has_required() const { return !required_.bytes.empty(); }
  size_t find_required(std::string_view text, size_t from) const {
    return find_bytes(text, from, required_.bytes, required_.fold);
  }

  int group_count() const;
  // Group index of a named group, or -1.
  int group_index(const std::string& name) const;

 private:
  bool find_with(const re2::RE2& regex, std::string_view text, size_t from, Span* match,
                 std::vector<std::string_view>* groups) const;

  std::unique_ptr<re2::RE2> regex_;       // the query's pattern
  std::unique_ptr<re2::RE2> line_regex_;  // (?m) + pattern, never matching \n; may be null
  bool whole_word_literal_;
  RequiredBytes required_;
};

// Builds the pattern of a query: with use_regex the query as written (whole_word ignored);
// otherwise the trimmed query as literal text, with whole_word matched at Unicode word
// boundaries (not \b...\b: a match without a boundary at both ends is retried one character
// further on, so whole-word caf does not hit café). Patterns whose answer depends on where
// the text starts or ends (\A, \z, inline flags) get no line pattern and are matched line by
// line. Fails with "Invalid pattern: <engine text>".
Result<std::shared_ptr<SearchPattern>> build_search_regex(std::string_view query,
                                                          bool case_sensitive, bool whole_word,
                                                          bool use_regex);

template <typename OnLine>
void SearchPattern::search_buffer(std::string_view text, OnLine on_line) const {
  size_t from = 0;
  Span match;
  while (from < text.size() && find_with(*line_regex_, text, from, &match, nullptr)) {
    // A final line feed does not start another line, so nothing matches after it.
    if (match.begin == text.size() && text.back() == '\n') break;
    size_t line_begin = match.begin == 0 ? std::string_view::npos : text.rfind('\n', match.begin - 1);
    line_begin = line_begin == std::string_view::npos ? 0 : line_begin + 1;
    on_line(line_begin, match);
    size_t line_end = text.find('\n', match.begin);
    if (line_end == std::string_view::npos) break;
    from = line_end + 1;
  }
}

}  // namespace tessaline
