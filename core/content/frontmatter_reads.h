// The frontmatter of many entries in one call, read in parallel: what the sidebar's scans
// need of a large site without one call per entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/entry_files.h"
#include "core/support/result.h"

namespace tessaline {

// The most paths one call may name.
constexpr size_t kMostFrontmatterReads = 20000;

// Per path, in order: its frontmatter and stamp (none for a stamp equal to its known_mtimes
// value), or the message that entry alone fails with. known_mtimes is empty or has one value
// per path. The call fails only when the project's content folder cannot be opened.
Result<std::vector<Result<EntryFrontmatter>>> read_content_frontmatters(
    std::string_view project_root, const std::vector<std::string>& relative_paths,
    const std::vector<std::optional<int64_t>>& known_mtimes);

}  // namespace tessaline
