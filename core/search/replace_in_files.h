// Replace in files: every match in each listed entry, each changed file snapshotted first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/search/project_search.h"
#include "core/support/result.h"

namespace tessaline {

class SearchPattern;

// The text with every match replaced, scanning left to right over the whole text (^ is the
// text's start) without overlap: an empty match right where the previous match ended is
// skipped. With use_regex the replacement is a template ($1, ${name}, $$); otherwise it is
// inserted as is.
std::string replace_all_matches(const SearchPattern& pattern, std::string_view text,
                                std::string_view replacement, bool use_regex);

// Rewrites the listed entries that change; answers their paths as given, in order. Stops at
// the first path that cannot be resolved, read or written (earlier files stay rewritten).
// Each changed file gets one history snapshot first ("history before replace: ..." is logged
// when that fails) and is written through the save's write_entry_text. Eight workers rewrite
// files at once, since each rewrite mostly waits for its flushes, which the journal then
// commits together. They take the paths in order, no path starts after one has failed, and
// the answer is the earliest failure (files already in flight after it are still rewritten,
// as a sequential run would have done had it got that far). When two paths name one file
// (listed twice, or spelled two ways), the whole replace runs on one worker.
Result<std::vector<std::string>> project_replace_in_files(std::string_view project_root,
                                                          const SearchQuery& query,
                                                          std::string_view replacement,
                                                          const std::vector<std::string>& paths);

}  // namespace tessaline
