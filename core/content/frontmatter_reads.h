// The frontmatter of many entries in one call, read in parallel: what the sidebar's scans
// need of a large site without one call per entry.
//
// The work is shared by min(4, hardware threads) workers on run_together's threads, each
// taking the next index from one atomic counter and writing only its own slot. 2,500 entries
// of 2.3 KB (page cache warm) took about 80-105 ms of CPU per call, some 16 system calls per
// entry (the rooted walk's opens and stats most of them), 60-80 ms when every stamp is known;
// at a load average of 12 on two cores, 140-640 ms wall time against 1.7-5.5 s for one
// read_content_file call per entry.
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
// per path. The call fails only when the project's content folder cannot be opened: a bad
// entry never fails it.
Result<std::vector<Result<EntryFrontmatter>>> read_content_frontmatters(
    std::string_view project_root, const std::vector<std::string>& relative_paths,
    const std::vector<std::optional<int64_t>>& known_mtimes);

}  // namespace tessaline
