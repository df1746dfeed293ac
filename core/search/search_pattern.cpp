/*
 * Compiles queries into RE2 patterns and runs them, with a fast byte search for text a match must
 * contain. build_search_regex makes one pattern for the whole text and, where possible, a second
 * for scanning a buffer line by line; both are run through find_with, which also applies the
 * whole-word check. For literal queries it also derives the required bytes that find_bytes looks
 * for. Regular expressions first have their classes widened to Unicode and carry no required
 * bytes.
 */
#include "core/search/search_pattern.h"

#include <algorithm>
#include <cstdint>

#include <re2/re2.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/support/text.h"

namespace tessaline {
namespace {

// Unicode \w: letters, marks, decimal digits, connector punctuation, letter numbers, the
// joiners and the circled letters (alphabetic symbols).
constexpr std::string_view kWordItems = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}\\p{Nl}\\x{200C}\\x{200D}\\x{24B6}-\\x{24E9}";
// Unicode white space.
constexpr std::string_view kSpaceItems = "\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}";

// RE2's own logging is off because callers read the failure from ok() and error().
RE2::Options options_for(bool case_sensitive) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(case_sensitive);
  return options;
}

// Inline flags such as (?-m), or \A and \z, make a line's match depend on where the line is:
// such patterns are matched line by line.
bool depends_on_text_bounds(std::string_view pattern) {
  // Errs on the side of true: a "(?" inside brackets counts as well, which costs only the line
  // pattern.
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (pattern[i + 1] == 'A' || pattern[i + 1] == 'z') return true;
      // Steps over the escaped character, so an escaped backslash followed by A is not taken for
      // \A.
      ++i;
    } else if (pattern[i] == '(' && pattern[i + 1] == '?' && i + 2 < pattern.size() &&
               pattern[i + 2] != ':' && pattern[i + 2] != 'P') {
      return true;
    }
  }
  return false;
}


// The character that ends just before pos.
std::string_view char_before(std::string_view text, size_t pos) {
  // Needs pos above zero, since pos - 1 would wrap around; word_before checks this first.
  size_t start = utf8_char_start(text, pos - 1);
  return text.substr(start, pos - start);
}

bool word_before(std::string_view text, size_t pos) {
  return pos > 0 && is_word_char(char_before(text, pos));
}

bool word_at(std::string_view text, size_t pos) {
  return pos < text.size() && is_word_char(text.substr(pos, utf8_char_length(text, pos)));
}

// Only lower-case letters get the bit. If a backtick in the needle got it too, '@' (0x40) would
// become 0x60 and match wrongly.
uint8_t fold_bit(char c, bool fold) { return fold && c >= 'a' && c <= 'z' ? 0x20 : 0; }

// The caller must make sure that needle.size() bytes can be read from at.
bool holds_at(const char* at, std::string_view needle, bool fold) {
  for (size_t i = 0; i < needle.size(); ++i) {
    if ((static_cast<uint8_t>(at[i]) | fold_bit(needle[i], fold)) != static_cast<uint8_t>(needle[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

size_t find_bytes(std::string_view text, size_t from, std::string_view needle, bool fold) {
  const size_t n = needle.size();
  // Rules out a needle longer than the remaining text, so last_start below cannot wrap around.
  if (from > text.size() || text.size() - from < n) return std::string_view::npos;
  if (n == 0) return from;
  const char* s = text.data();
  const size_t last_start = text.size() - n;
  const uint8_t first = needle[0], last = needle[n - 1];
  const uint8_t first_fold = fold_bit(needle[0], fold), last_fold = fold_bit(needle[n - 1], fold);
  size_t at = from;
#if defined(__SSE2__)
  // Sixteen starts at a time: where the first and the last byte both agree, the rest is
  // compared. OR-ing 0x20 into a byte makes 'A' and 'a' equal and no other pair.
  const __m128i want_first = _mm_set1_epi8(static_cast<char>(first));
  const __m128i want_last = _mm_set1_epi8(static_cast<char>(last));
  const __m128i fold_first = _mm_set1_epi8(static_cast<char>(first_fold));
  const __m128i fold_last = _mm_set1_epi8(static_cast<char>(last_fold));
  // Keeps both loads inside the text: the tail load ends at most at the last byte. With 20 bytes
  // and a needle of 3, last_start is 17, so one step covers starts 0 to 15 and the loop below
  // takes 16 and 17.
  for (; at + 16 <= last_start + 1; at += 16) {
    __m128i head = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)), fold_first);
    __m128i tail = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + n - 1)), fold_last);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(head, want_first), _mm_cmpeq_epi8(tail, want_last))));
    // Bit i stands for start at + i. Clearing the lowest set bit each time tries the starts from
    // left to right, so the first hit is the leftmost.
    for (; mask != 0; mask &= mask - 1) {
      size_t start = at + static_cast<size_t>(__builtin_ctz(mask));
      if (holds_at(s + start, needle, fold)) return start;
    }
  }
#endif
  // Handles the starts left over from the wide steps, or all of them without SSE2.
  for (; at <= last_start; ++at) {
    if ((static_cast<uint8_t>(s[at]) | first_fold) == first && holds_at(s + at, needle, fold)) return at;
  }
  return std::string_view::npos;
}

RequiredBytes required_bytes_of_literal(std::string_view literal, bool case_sensitive) {
  if (case_sensitive) return {std::string(literal), false};
  std::string best;
  std::string run;
  // "Desk lamp" gives the run "de", which s and k end, and then " lamp", which wins with five
  // bytes. A literal such as "sk" leaves nothing, so has_required() is false.
  for (char c : literal) {
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (static_cast<uint8_t>(c) < 0x80 && lower != 'k' && lower != 's') {
      run += lower;
      if (run.size() > best.size()) best = run;
    } else {
      run.clear();
    }
  }
  return {std::move(best), true};
}

std::string unicode_perl_classes(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      // Consuming the escaped character here keeps \[ and \] from opening or closing a class.
      char next = pattern[++i];
      if (next == 'Q') {  // \Q...\E is literal text: copied as it is
        // i stands on the Q, so copying starts one byte back at the backslash. Without a closing
        // \E the quote runs to the end of the pattern.
        size_t end = pattern.find("\\E", i + 1);
        size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
        out.append(pattern.substr(i - 1, stop - (i - 1)));
        i = stop - 1;
        continue;
      }
      std::string_view items = next == 'w' || next == 'W' ? kWordItems
                               : next == 's' || next == 'S' ? kSpaceItems
                                                            : std::string_view();
      if (next == 'd') {
        out += "\\p{Nd}";
      } else if (next == 'D') {
        out += "\\P{Nd}";
      } else if (!items.empty() && next >= 'a') {
        // Inside brackets the items are spliced in bare, since a nested [ would be read as a
        // member; outside they need brackets of their own.
        out += in_class ? std::string(items) : "[" + std::string(items) + "]";
      } else if (!items.empty() && !in_class) {
        out += "[^" + std::string(items) + "]";
      } else {
        out += c;
        out += next;  // any other escape, and \W or \S inside brackets, as written
      }
      continue;
    }
    if (in_class) {
      if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
        // Copied whole, because the ] that closes [:alpha:] would otherwise end the outer class
        // too early.
        size_t end = pattern.find(":]", i + 2);  // a [:name:] class inside brackets
        if (end != std::string_view::npos) {
          out.append(pattern.substr(i, end + 2 - i));
          i = end + 1;
          continue;
        }
      }
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    out += c;
    if (c == '[') {
      in_class = true;
      // A ] right after [ or [^ is a literal member, not the end of the class.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
    }
  }
  return out;
}

bool is_word_char(std::string_view utf8_char) {
  // Compiled once on first use and shared by later calls.
  static const RE2 word("[" + std::string(kWordItems) + "]", options_for(true));
  return RE2::FullMatch(re2::StringPiece(utf8_char.data(), utf8_char.size()), word);
}

SearchPattern::SearchPattern(std::unique_ptr<RE2> regex, std::unique_ptr<RE2> line_regex,
                             bool whole_word_literal, RequiredBytes required)
    : regex_(std::move(regex)),
      line_regex_(std::move(line_regex)),
      whole_word_literal_(whole_word_literal),
      required_(std::move(required)) {}
// Defined here, where RE2 is a complete type; the header only declares it, and unique_ptr needs
// the full type to destroy it.
SearchPattern::~SearchPattern() = default;
SearchPattern::SearchPattern(SearchPattern&&) noexcept = default;
SearchPattern& SearchPattern::operator=(SearchPattern&&) noexcept = default;

bool SearchPattern::find(std::string_view text, size_t from, Span* match,
                         std::vector<std::string_view>* groups) const {
  return find_with(*regex_, text, from, match, groups);
}

bool SearchPattern::find_with(const RE2& regex, std::string_view text, size_t from, Span* match,
                              std::vector<std::string_view>* groups) const {
  // Without groups only the whole match is requested, which spares RE2 the work of locating
  // captures.
  int count = groups != nullptr ? 1 + regex.NumberOfCapturingGroups() : 1;
  re2::StringPiece whole;
  std::vector<re2::StringPiece> all_groups;
  re2::StringPiece* found = &whole;
  if (count > 1) {
    all_groups.resize(count);
    found = all_groups.data();
  }
  const re2::StringPiece subject(text.data(), text.size());
  while (from <= text.size()) {
    // The whole text is passed with a start offset, not a cut-off tail, so what precedes from
    // still counts as context.
    if (!regex.Match(subject, from, text.size(), RE2::UNANCHORED, found, count)) return false;
    match->begin = static_cast<size_t>(found[0].data() - text.data());
    match->end = match->begin + found[0].size();
    // A whole-word literal needs a word boundary at both ends of the match, in Unicode terms.
    bool bounded = !whole_word_literal_ ||
                   (word_before(text, match->begin) != word_at(text, match->begin) &&
                    word_before(text, match->end) != word_at(text, match->end));
    if (bounded) {
      if (groups != nullptr) {
        groups->clear();
        for (int i = 0; i < count; ++i) {
          groups->emplace_back(found[i].data() == nullptr
                                   ? std::string_view()
                                   : std::string_view(found[i].data(), found[i].size()));
        }
      }
      return true;
    }
    // Retries one character after the match's start. For whole-word caf in "café caf", the match
    // at 0 fails because é follows it, and the one at byte 6 is accepted. At the text's end the
    // extra 1 pushes from past the size and ends the loop.
    from = match->begin + (match->begin < text.size() ? utf8_char_length(text, match->begin) : 1);
  }
  return false;
}

// Must be true before search_buffer is called, as that dereferences line_regex_ without a check.
bool SearchPattern::can_search_buffer(std::string_view text) const {
  return line_regex_ != nullptr && text.find('\r') == std::string_view::npos;
}

int SearchPattern::group_count() const { return regex_->NumberOfCapturingGroups(); }

int SearchPattern::group_index(const std::string& name) const {
  const auto& names = regex_->NamedCapturingGroups();
  auto found = names.find(name);
  return found == names.end() ? -1 : found->second;
}

Result<std::shared_ptr<SearchPattern>> build_search_regex(std::string_view query,
                                                          bool case_sensitive, bool whole_word,
                                                          bool use_regex) {
  using Built = Result<std::shared_ptr<SearchPattern>>;
  RE2::Options options = options_for(case_sensitive);
  std::string pattern;
  RequiredBytes required;
  if (use_regex) {
    // The user's own text first, so errors quote what they wrote.
    RE2 as_written(re2::StringPiece(query.data(), query.size()), options);
    if (!as_written.ok()) return Built::Error("Invalid pattern: " + as_written.error());
    pattern = unicode_perl_classes(query);
  } else {
    // Trimmed before both uses, so the required bytes and the pattern describe the same literal.
    std::string literal = trim_whitespace(query);
    required = required_bytes_of_literal(literal, case_sensitive);
    pattern = RE2::QuoteMeta(literal);
  }
  auto regex = std::make_unique<RE2>(pattern, options);
  if (!regex->ok()) return Built::Error("Invalid pattern: " + regex->error());

  std::unique_ptr<RE2> line_regex;
  if (!use_regex || !depends_on_text_bounds(query)) {
    RE2::Options line_options = options;
    line_options.set_never_nl(true);
    line_regex = std::make_unique<RE2>("(?m)" + pattern, line_options);
    // A line pattern that does not compile is dropped without an error; can_search_buffer then
    // answers false and find still works.
    if (!line_regex->ok()) line_regex.reset();
  }
  return Built::Ok(std::make_shared<SearchPattern>(std::move(regex), std::move(line_regex),
                                                   !use_regex && whole_word, std::move(required)));
}

}  // namespace tessaline
