// The file patterns of a content collection's glob() loader, matched against paths below the
// collection's folder: `*`, `**`, `?`, `{a,b}` and character classes, as sites write them.
#pragma once

#include <string_view>

namespace tessaline {

// True when path ("/" between pieces, no leading "/") matches pattern. `*` and `?` never match
// a "/", `**` as a whole piece matches any number of pieces, `{a,b}` (nested too) is either
// one, `[abc]`, `[a-z]` and `[!a]` (or `[^a]`) match one character; wildcards do not match a
// leading "." of a piece. A pattern with more alternatives than kMostGlobAlternatives, or
// longer than kMostGlobPatternBytes, matches nothing. Piece matching is a table over pattern
// and path pieces, so a crafted pattern stays polynomial.
bool glob_matches(std::string_view pattern, std::string_view path);

constexpr size_t kMostGlobAlternatives = 256;
constexpr size_t kMostGlobPatternBytes = 1024;

}  // namespace tessaline
