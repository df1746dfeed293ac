#include "core/search/project_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>

#include "core/content/collections.h"
#include "core/content/paths.h"
#include "core/search/search_pattern.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// One file to search: the path shown (below the content root) and the path to open, which
// differs when the file is a link (its target, resolved inside the content root).
struct Candidate {
  std::string shown;
  std::string opened;
};

// The walk: every .md/.mdx file below the folder open at fd, in the order the file system lists
// them (pipes, sockets and devices are no entries). Links to folders are not followed; a link to
// a file is searched when it leads to a place inside the content root. Folders that cannot be
// read, and folders deeper than kMaxFolderDepth, are skipped.
void collect_candidates(const RootedDir& content, int fd, const std::string& prefix,
                        std::vector<Candidate>& found, int depth = 0) {
  if (depth > kMaxFolderDepth) return;
  int readable = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return;
  DIR* dir = ::fdopendir(readable);
  if (dir == nullptr) {
    ::close(readable);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = IFTODT(info.st_mode);
    }
    std::string path = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
    if (type == DT_DIR) {
      UniqueFd inner(::openat(::dirfd(dir), entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (inner.valid()) collect_candidates(content, inner.get(), path, found, depth + 1);
    } else if (type == DT_REG && is_md_extension(path)) {
      found.push_back({path, path});
    } else if (type == DT_LNK && is_md_extension(path)) {
      Result<Location> target = content.locate(path, Links::kFollowInside);
      if (target.ok() && target.value().found) found.push_back({std::move(path), target.value().path});
    }
  }
  ::closedir(dir);
}

size_t count_newlines(std::string_view text) {
  size_t count = 0;
  const char* at = text.data();
  const char* end = at + text.size();
  while ((at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr) {
    ++count;
    ++at;
  }
  return count;
}

SearchHit make_hit(const std::string& path, uint64_t line, size_t col, std::string_view text) {
  return {path, line, col + 1, std::string(line_preview(text))};
}

}  // namespace

void search_text_by_lines(const SearchPattern& pattern, const std::string& path, std::string_view text,
                  std::vector<SearchHit>& hits) {
  uint64_t line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    Span match;
    if (pattern.find(line, 0, &match)) hits.push_back(make_hit(path, line_number, match.begin, line));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

void search_text(const SearchPattern& pattern, const std::string& path, std::string_view text,
                 std::vector<SearchHit>& hits) {
  if (!pattern.can_search_buffer(text)) return search_text_by_lines(pattern, path, text, hits);
  uint64_t line_number = 1;
  size_t counted_to = 0;
  pattern.search_buffer(text, [&](size_t line_begin, const Span& match) {
    line_number += count_newlines(text.substr(counted_to, line_begin - counted_to));
    counted_to = line_begin;
    size_t line_end = text.find('\n', match.begin);
    std::string_view line = text.substr(line_begin, line_end == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : line_end - line_begin);
    hits.push_back(make_hit(path, line_number, match.begin - line_begin, line));
  });
}

namespace {

struct FileOutcome {
  std::vector<SearchHit> hits;
  std::string error;  // set when the file failed the search
};

// Searches one candidate into outcome; answers false when the whole search must fail.
bool search_file(const SearchPattern& pattern, const RootedDir& content, const Candidate& file,
                 std::string& buffer, FileOutcome& outcome) {
  // One open per file, confined below the content root with no link on the way (the walk
  // resolved the ones it follows); its size and kind come from the open descriptor.
  // Non-blocking, so a pipe that happens to be named *.md cannot stall the search.
  Result<UniqueFd> fd = content.open_below(file.opened, O_RDONLY | O_NONBLOCK | O_NOCTTY, Links::kRefuse);
  if (!fd.ok()) {
    outcome.error = fd.error();
    return false;
  }
  struct stat info;
  bool searchable = ::fstat(fd.value().get(), &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<uint64_t>(info.st_size) <= kSearchMaxFileBytes;
  Status read = searchable ? read_fd_into(fd.value().get(), &buffer) : Status::Ok();
  if (!searchable) return true;
  if (!read.ok()) {
    outcome.error = read.message();
    return false;
  }
  if (!is_valid_utf8(buffer)) {
    outcome.error = kNotUtf8Message;
    return false;
  }
  std::string path = to_valid_utf8(file.shown);
  std::replace(path.begin(), path.end(), '\\', '/');
  search_text(pattern, path, buffer, outcome.hits);
  return true;
}

}  // namespace

std::string_view line_preview(std::string_view line) {
  size_t chars = 0;
  for (size_t pos = 0; pos < line.size(); ++pos) {
    // Every byte that does not continue a character starts one.
    if ((static_cast<unsigned char>(line[pos]) & 0xC0) != 0x80 && chars++ == kPreviewChars) {
      return line.substr(0, pos);
    }
  }
  return line;
}

Result<std::vector<SearchHit>> project_search(std::string_view project_root,
                                              const SearchQuery& query) {
  using Found = Result<std::vector<SearchHit>>;
  Result<RootedDir> content_root = canonical_content_root(project_root);
  if (!content_root.ok()) return Found::Error(content_root.error());
  const RootedDir& content = content_root.value();
  if (trim_whitespace(query.query).empty()) return Found::Ok({});
  auto pattern = build_search_regex(query.query, query.case_sensitive, query.whole_word,
                                    query.use_regex);
  if (!pattern.ok()) return Found::Error(pattern.error());

  std::vector<Candidate> candidates;
  collect_candidates(content, content.fd(), "", candidates);

  // Files are read and matched in parallel; the answer keeps the walk order, and the failure
  // reported is that of the first failing file in that order.
  std::vector<FileOutcome> outcomes(candidates.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{candidates.size()};
  auto work = [&] {
    std::string buffer;
    for (size_t i; (i = next.fetch_add(1)) < candidates.size();) {
      if (i > first_failure.load()) continue;
      if (!search_file(*pattern.value(), content, candidates[i], buffer, outcomes[i])) {
        size_t seen = first_failure.load();
        while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                    std::max<size_t>(1, candidates.size() / 8));
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();

  if (first_failure.load() < candidates.size()) {
    return Found::Error(outcomes[first_failure.load()].error);
  }
  std::vector<SearchHit> hits;
  for (FileOutcome& outcome : outcomes) {
    std::move(outcome.hits.begin(), outcome.hits.end(), std::back_inserter(hits));
  }
  return Found::Ok(std::move(hits));
}

}  // namespace tessaline
