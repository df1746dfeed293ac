// Project search: the first match of each line of every entry below src/content and each
// configured collection's folder.
//
// Files are walked through folder descriptors: links to folders are not followed, a link to a
// file is searched only when it leads inside its content root, unreadable folders are
// skipped. While the walk goes on, workers on the other cores open what it has found with
// open_below (confined, no links) and match it into one slot per file; the walking thread
// joins them when it is done. Each worker reuses one read buffer, filled by one read when the
// size taken still holds. UTF-8 is checked by simdjson's validate_utf8 (is_valid_utf8). The
// hits go back as JSON text written by JsonWriter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

constexpr uint64_t kSearchMaxFileBytes = 512 * 1024;
constexpr size_t kPreviewChars = 240;

struct SearchHit {
  std::string path;  // the entry path <collection>/<rest>, / separators
  uint64_t line = 0;  // from 1
  uint64_t col = 0;   // byte offset of the match in the line, from 1
  std::string preview;  // the line's first 240 characters
};

struct SearchQuery {
  std::string query;
  bool case_sensitive = false;
  bool whole_word = false;
  bool use_regex = false;
};

// Hits in walk order, lines ascending within a file. Files larger than 512 KiB are skipped by
// their size, before reading; a file that cannot be read, or is not UTF-8, fails the whole
// search, with the failure of the first such file in walk order.
Result<std::vector<SearchHit>> project_search(std::string_view project_root,
                                              const SearchQuery& query);

class SearchPattern;

// The hits of one file's text: the first match of each line, matched on its own. Where it
// gives the same answers, a literal only matches the lines holding its required bytes and a
// regular expression searches the buffer in one pass (text without \r: the (?m) line pattern
// with never_nl, so no match crosses a line, each match's line found by counting line feeds);
// search_text_by_lines always matches line by line (the reference the fast ways are tested
// against over a table of patterns and texts).
void search_text(const SearchPattern& pattern, const std::string& path, std::string_view text,
                 std::vector<SearchHit>& hits);
void search_text_by_lines(const SearchPattern& pattern, const std::string& path,
                          std::string_view text, std::vector<SearchHit>& hits);

// The first 240 Unicode characters of a line.
std::string_view line_preview(std::string_view line);

}  // namespace tessaline
