#include "core/search/search_pattern.h"

#include <algorithm>

#include <re2/re2.h>

#include "core/support/text.h"

namespace tessaline {
namespace {

// Unicode \w: letters, marks, decimal digits, connector punctuation, letter numbers, the
// joiners and the circled letters (alphabetic symbols).
constexpr std::string_view kWordItems = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}\\p{Nl}\\x{200C}\\x{200D}\\x{24B6}-\\x{24E9}";
// Unicode white space.
constexpr std::string_view kSpaceItems = "\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}";

RE2::Options options_for(bool case_sensitive) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(case_sensitive);
  return options;
}

// Inline flags such as (?-m), or \A and \z, make a line's match depend on where the line is:
// such patterns are matched line by line.
bool depends_on_text_bounds(std::string_view pattern) {
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (pattern[i + 1] == 'A' || pattern[i + 1] == 'z') return true;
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
  size_t start = utf8_char_start(text, pos - 1);
  return text.substr(start, pos - start);
}

bool word_before(std::string_view text, size_t pos) {
  return pos > 0 && is_word_char(char_before(text, pos));
}

bool word_at(std::string_view text, size_t pos) {
  return pos < text.size() && is_word_char(text.substr(pos, utf8_char_length(text, pos)));
}

}  // namespace

std::string unicode_perl_classes(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      char next = pattern[++i];
      if (next == 'Q') {  // \Q...\E is literal text: copied as it is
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
  static const RE2 word("[" + std::string(kWordItems) + "]", options_for(true));
  return RE2::FullMatch(re2::StringPiece(utf8_char.data(), utf8_char.size()), word);
}

SearchPattern::SearchPattern(std::unique_ptr<RE2> regex, std::unique_ptr<RE2> line_regex,
                             bool whole_word_literal)
    : regex_(std::move(regex)),
      line_regex_(std::move(line_regex)),
      whole_word_literal_(whole_word_literal) {}
SearchPattern::~SearchPattern() = default;
SearchPattern::SearchPattern(SearchPattern&&) noexcept = default;
SearchPattern& SearchPattern::operator=(SearchPattern&&) noexcept = default;

bool SearchPattern::find(std::string_view text, size_t from, Span* match,
                         std::vector<std::string_view>* groups) const {
  return find_with(*regex_, text, from, match, groups);
}

bool SearchPattern::find_with(const RE2& regex, std::string_view text, size_t from, Span* match,
                              std::vector<std::string_view>* groups) const {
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
    from = match->begin + (match->begin < text.size() ? utf8_char_length(text, match->begin) : 1);
  }
  return false;
}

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
  if (use_regex) {
    // The user's own text first, so errors quote what they wrote.
    RE2 as_written(re2::StringPiece(query.data(), query.size()), options);
    if (!as_written.ok()) return Built::Error("Invalid pattern: " + as_written.error());
    pattern = unicode_perl_classes(query);
  } else {
    pattern = RE2::QuoteMeta(trim_whitespace(query));
  }
  auto regex = std::make_unique<RE2>(pattern, options);
  if (!regex->ok()) return Built::Error("Invalid pattern: " + regex->error());

  std::unique_ptr<RE2> line_regex;
  if (!use_regex || !depends_on_text_bounds(query)) {
    RE2::Options line_options = options;
    line_options.set_never_nl(true);
    line_regex = std::make_unique<RE2>("(?m)" + pattern, line_options);
    if (!line_regex->ok()) line_regex.reset();
  }
  return Built::Ok(std::make_shared<SearchPattern>(std::move(regex), std::move(line_regex),
                                                   !use_regex && whole_word));
}

}  // namespace tessaline
