#include "core/content/frontmatter_reads.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/project/paths.h"
#include "core/support/file_io.h"

namespace tessaline {

Result<std::vector<Result<EntryFrontmatter>>> read_content_frontmatters(
    std::string_view project_root, const std::vector<std::string>& relative_paths,
    const std::vector<std::optional<int64_t>>& known_mtimes) {
  using Reads = std::vector<Result<EntryFrontmatter>>;
  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  const ContentRoots& content = folders.value().content;

  // Each worker takes the next index and writes only its own slot. Reads mostly wait on the
  // disk or the page cache, so a few workers overlap them; more only contend.
  Reads reads(relative_paths.size(), Result<EntryFrontmatter>::Error(""));
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < relative_paths.size();) {
      std::optional<int64_t> known = known_mtimes.empty() ? std::nullopt : known_mtimes[i];
      reads[i] = read_entry_frontmatter(content, relative_paths[i], known);
    }
  };
  const size_t workers = std::clamp<size_t>(std::min<size_t>(4, std::thread::hardware_concurrency()), 1,
                                            std::max<size_t>(relative_paths.size(), 1));
  run_together(std::vector<std::function<void()>>(workers, work));
  return Result<Reads>::Ok(std::move(reads));
}

}  // namespace tessaline
