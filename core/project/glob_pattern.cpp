/*
 * Matches a slash-separated path against a glob pattern in narrowing steps: the braces are written
 * out as separate patterns, each is split at its slashes and set against the path's pieces in a
 * table, and single pieces are then compared byte by byte. Braces have to go first because an
 * option may itself hold a slash. A pattern over the limits gives false, not an error, and no
 * state outlives a call.
 */
#include "core/project/glob_pattern.h"

#include <optional>
#include <string>
#include <vector>

#include "core/support/text.h"

namespace tessaline {
namespace {

// The index of the "}" that closes the "{" at open, or npos.
size_t closing_brace(std::string_view pattern, size_t open) {
  // Depth is 1 after the brace at open, so inner pairs are stepped over: "{a,{b,c}}" with open 0
  // gives 8, not 7.
  int depth = 0;
  for (size_t i = open; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '{') {
      ++depth;
    } else if (pattern[i] == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Every pattern the braces stand for, or none when there would be too many.
std::optional<std::vector<std::string>> expand_braces(std::string_view pattern) {
  std::vector<std::string> done;
  std::vector<std::string> pending{std::string(pattern)};
  // Each round splits only the first group and puts the results back, so nested groups come apart
  // later: "{a,b{1,2}}" gives "a" and "b{1,2}", then "b1" and "b2".
  while (!pending.empty()) {
    std::string current = std::move(pending.back());
    pending.pop_back();
    size_t open = std::string::npos;
    for (size_t i = 0; i < current.size(); ++i) {
      if (current[i] == '\\') {
        ++i;
      } else if (current[i] == '{') {
        open = i;
        break;
      }
    }
    size_t close = open == std::string::npos ? open : closing_brace(current, open);
    if (close == std::string::npos) {
      done.push_back(std::move(current));
      if (done.size() > kMostGlobAlternatives) return std::nullopt;
      continue;
    }
    // Split the inside at its top-level commas.
    std::string_view inside = std::string_view(current).substr(open + 1, close - open - 1);
    std::vector<std::string_view> options;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] == '\\') {
        ++i;
      } else if (inside[i] == '{') {
        ++depth;
      } else if (inside[i] == '}') {
        --depth;
      } else if (inside[i] == ',' && depth == 0) {
        options.push_back(inside.substr(start, i - start));
        start = i + 1;
      }
    }
    options.push_back(inside.substr(start));
    for (std::string_view option : options) {
      pending.push_back(current.substr(0, open) + std::string(option) + current.substr(close + 1));
      // A pending string ends as at least one alternative, so the final count cannot be below this
      // sum and stopping early loses nothing.
      if (pending.size() + done.size() > kMostGlobAlternatives) return std::nullopt;
    }
  }
  return done;
}

// Whether c matches the class starting at pattern[at] ("["); end is set past its "]". A "["
// without its "]" stands for itself.
bool class_matches(std::string_view pattern, size_t at, char c, size_t& end) {
  size_t i = at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  // A "]" in this first position is a member, not the end, so "[]]" matches "]".
  const size_t first = i;
  bool matched = false;
  while (i < pattern.size() && (pattern[i] != ']' || i == first)) {
    char low = pattern[i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 2;
    }
    if (c >= low && c <= high) matched = true;
    ++i;
  }
  if (i >= pattern.size()) {
    end = at + 1;
    return c == '[';
  }
  end = i + 1;
  return matched != negated && c != '/';
}

// One piece of the path against one piece of the pattern (no "/" in either).
bool piece_matches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  // star is where the pattern goes on after the latest run of `*`; star_name is the end of what
  // that run has taken.
  size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    // A leading dot needs a literal dot in the pattern: ".*" matches ".x", "*" does not.
    const bool leading_dot = n == 0 && name[0] == '.';
    if (p < pattern.size() && pattern[p] == '*' && !leading_dot) {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      star = p;
      star_name = n;
      continue;
    }
    if (p < pattern.size()) {
      char want = pattern[p];
      size_t next = p + 1;
      bool ok;
      if (want == '?') {
        ok = !leading_dot;
      } else if (want == '[') {
        ok = !leading_dot && class_matches(pattern, p, name[n], next);
      } else {
        if (want == '\\' && p + 1 < pattern.size()) {
          want = pattern[p + 1];
          next = p + 2;
        }
        ok = want == name[n];
      }
      if (ok) {
        p = next;
        ++n;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    // The latest star takes one more byte and the rest is tried again: "*ab" against "aab" fails
    // at index 1, then matches from there. Earlier stars need no retry, which bounds the work by
    // the product of the lengths.
    p = star;
    n = ++star_name;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The pieces of one brace-free pattern against the path's pieces; `**` takes any number of
// pieces (none starting with "."). Memoised on (pattern piece, path piece), so a pattern of
// many `**` stays quadratic.
bool pieces_match(const std::vector<std::string_view>& pattern, const std::vector<std::string_view>& path) {
  const size_t rows = pattern.size() + 1, cols = path.size() + 1;
  std::vector<char> matches(rows * cols, 0);
  // Cell (p, n) tells whether the pattern from piece p matches the path from piece n; the extra
  // row and column mean nothing is left.
  matches[pattern.size() * cols + path.size()] = 1;
  // Filled from the end, because a cell reads the next row and the next cell of its own row.
  for (size_t p = pattern.size(); p-- > 0;) {
    for (size_t n = path.size() + 1; n-- > 0;) {
      bool ok;
      if (pattern[p] == "**") {
        // `**` either takes no piece, or takes path[n] and stays for more. front() needs non-empty
        // path pieces.
        ok = matches[(p + 1) * cols + n] ||
             (n < path.size() && path[n].front() != '.' && matches[p * cols + n + 1]);
      } else {
        ok = n < path.size() && piece_matches(pattern[p], path[n]) && matches[(p + 1) * cols + n + 1];
      }
      matches[p * cols + n] = ok;
    }
  }
  return matches[0];
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view path) {
  if (pattern.size() > kMostGlobPatternBytes) return false;
  while (pattern.substr(0, 2) == "./") pattern.remove_prefix(2);
  std::optional<std::vector<std::string>> alternatives = expand_braces(pattern);
  if (!alternatives) return false;
  const std::vector<std::string_view> path_pieces = slash_pieces(path);
  for (const std::string& alternative : *alternatives) {
    if (pieces_match(slash_pieces(alternative), path_pieces)) return true;
  }
  return false;
}

}  // namespace tessaline
