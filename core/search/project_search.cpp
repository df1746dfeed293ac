#include "core/search/project_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

// The walk: every .md/.mdx name below folder, in the order the file system lists them.
// Links to folders are not followed; folders that cannot be read are skipped.
void collect_candidates(const fs::path& folder, std::vector<fs::path>& found) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
    // The entry's type comes from the listing itself: no extra call per file.
    std::error_code ignored;
    if (!it->is_symlink(ignored) && it->is_directory(ignored)) {
      collect_candidates(it->path(), found);
    } else if (is_md_extension(it->path())) {
      found.push_back(it->path());
    }
  }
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
bool search_file(const SearchPattern& pattern, const fs::path& file, const std::string& prefix,
                 std::string& buffer, FileOutcome& outcome) {
  // One open per file: its size and kind come from the open descriptor (links followed).
  // Non-blocking, so a pipe that happens to be named *.md cannot stall the search.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    outcome.error = os_error_text(errno);
    return false;
  }
  struct stat info;
  bool searchable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<uint64_t>(info.st_size) <= kSearchMaxFileBytes;
  Status read = searchable ? read_fd_into(fd, &buffer) : Status::Ok();
  ::close(fd);
  if (!searchable) return true;
  if (!read.ok()) {
    outcome.error = read.message();
    return false;
  }
  if (!is_valid_utf8(buffer)) {
    outcome.error = kNotUtf8Message;
    return false;
  }
  const std::string& full = file.native();
  if (full.compare(0, prefix.size(), prefix) != 0) {
    outcome.error = "Path error.";
    return false;
  }
  std::string path = to_valid_utf8(std::string_view(full).substr(prefix.size()));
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
  Result<fs::path> content_root = canonical_content_root(project_root);
  if (!content_root.ok()) return Found::Error(content_root.error());
  if (trim_whitespace(query.query).empty()) return Found::Ok({});
  auto pattern = build_search_regex(query.query, query.case_sensitive, query.whole_word,
                                    query.use_regex);
  if (!pattern.ok()) return Found::Error(pattern.error());

  std::vector<fs::path> candidates;
  collect_candidates(content_root.value(), candidates);
  const std::string prefix = content_root.value().string() + "/";

  // Files are read and matched in parallel; the answer keeps the walk order, and the failure
  // reported is that of the first failing file in that order.
  std::vector<FileOutcome> outcomes(candidates.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{candidates.size()};
  auto work = [&] {
    std::string buffer;
    for (size_t i; (i = next.fetch_add(1)) < candidates.size();) {
      if (i > first_failure.load()) continue;
      if (!search_file(*pattern.value(), candidates[i], prefix, buffer, outcomes[i])) {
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
