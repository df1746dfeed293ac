#include "core/search/project_search.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/content/collections.h"
#include "core/project/glob_pattern.h"
#include "core/project/paths.h"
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
  std::string opened;  // empty when it is the shown path
  const RootedDir* root = nullptr;  // the collection folder (or src/content) opened below
  const std::string& path_to_open() const { return opened.empty() ? shown : opened; }
};

// A folder the walk searches: src/content (its folders the configuration claims left out) or
// one configured collection's folder, whose files are shown under the collection's name.
struct SearchScope {
  const RootedDir* root;
  const ContentRoots* roots;
  const DeclaredCollection* collection;  // none for src/content

  bool skipped_at_top(std::string_view name) const {
    return collection == nullptr && roots->claims_src_content_folder(std::string(name));
  }
  bool wanted(const std::string& path) const {
    return collection == nullptr || glob_matches(collection->pattern, path);
  }
  // A file found at path below the root, opened at opened (empty: path itself).
  Candidate candidate(std::string path, std::string opened) const {
    if (collection == nullptr) return {std::move(path), std::move(opened), root};
    if (opened.empty()) opened = path;
    return {collection->name + "/" + path, std::move(opened), root};
  }
};

struct FileOutcome {
  std::vector<SearchHit> hits;
  std::string error;  // set when the file failed the search
};

// The files the walk has found so far, each with the slot of its outcome. Workers search them
// while the walk goes on. Deques, so a slot taken stays put while the walk adds more.
class CandidateQueue {
 public:
  void push(Candidate candidate) {
    std::lock_guard<std::mutex> lock(mutex_);
    candidates_.push_back(std::move(candidate));
    outcomes_.emplace_back();
    ready_.notify_one();
  }

  void finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    walked_ = true;
    ready_.notify_all();
  }

  // The next file in walk order and its slot, waiting for the walk; false once every file
  // found has been taken and the walk has ended.
  bool take(size_t* index, const Candidate** file, FileOutcome** outcome) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return next_ < candidates_.size() || walked_; });
    if (next_ == candidates_.size()) return false;
    *index = next_++;
    *file = &candidates_[*index];
    *outcome = &outcomes_[*index];
    return true;
  }

  // Once the walk and the workers are done.
  std::deque<FileOutcome>& outcomes() { return outcomes_; }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Candidate> candidates_;
  std::deque<FileOutcome> outcomes_;
  size_t next_ = 0;
  bool walked_ = false;
};

// The walk: every .md/.mdx file below the folder open at fd, in the order the file system lists
// them (pipes, sockets and devices are no entries). Links to folders are not followed; a link to
// a file is searched when it leads to a place inside the content root. Folders that cannot be
// read, and folders deeper than kMaxFolderDepth, are skipped.
void collect_candidates(const SearchScope& scope, int fd, const std::string& prefix,
                        CandidateQueue& found, int depth = 0) {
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
    if (depth == 0 && scope.skipped_at_top(name)) continue;
    std::string path = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
    if (type == DT_DIR) {
      UniqueFd inner(::openat(::dirfd(dir), entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (inner.valid()) collect_candidates(scope, inner.get(), path, found, depth + 1);
    } else if (type == DT_REG && is_md_extension(path) && scope.wanted(path)) {
      found.push(scope.candidate(std::move(path), {}));
    } else if (type == DT_LNK && is_md_extension(path) && scope.wanted(path)) {
      Result<Location> target = scope.root->locate(path, Links::kFollowInside);
      if (target.ok() && target.value().found) found.push(scope.candidate(std::move(path), target.value().path));
    }
  }
  ::closedir(dir);
}

size_t count_newlines(std::string_view text) {
  size_t count = 0;
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen byte-wide counters, summed before any can pass 255.
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (at + 16 <= text.size()) {
    __m128i counters = zero;
    for (int step = 0; step < 255 && at + 16 <= text.size(); ++step, at += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, newline));
    }
    __m128i sums = _mm_sad_epu8(counters, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; at < text.size(); ++at) count += text[at] == '\n';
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

namespace {

// Only the lines holding the bytes every match holds are matched, each on its own: the answers
// of search_text_by_lines, without running the engine over the other lines.
void search_required_lines(const SearchPattern& pattern, const std::string& path,
                           std::string_view text, std::vector<SearchHit>& hits) {
  uint64_t line_number = 1;
  size_t counted_to = 0;
  size_t at;
  for (size_t from = 0; (at = pattern.find_required(text, from)) != std::string_view::npos;) {
    // from always starts a line, so the line holding at starts at from or after it.
    const void* newline = at > from ? ::memrchr(text.data() + from, '\n', at - from) : nullptr;
    size_t line_begin = newline != nullptr ? static_cast<const char*>(newline) - text.data() + 1 : from;
    size_t line_end = text.find('\n', at);
    std::string_view line = text.substr(line_begin, line_end == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : line_end - line_begin);
    if (line_end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    line_number += count_newlines(text.substr(counted_to, line_begin - counted_to));
    counted_to = line_begin;
    Span match;
    if (pattern.find(line, 0, &match)) hits.push_back(make_hit(path, line_number, match.begin, line));
    if (line_end == std::string_view::npos) break;
    from = line_end + 1;
  }
}

}  // namespace

void search_text(const SearchPattern& pattern, const std::string& path, std::string_view text,
                 std::vector<SearchHit>& hits) {
  if (pattern.has_required()) return search_required_lines(pattern, path, text, hits);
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

// A worker's read buffer, reused from file to file and never zero-filled.
class ReadBuffer {
 public:
  char* reserve(size_t bytes) {
    if (bytes > capacity_) {
      capacity_ = std::max(bytes, capacity_ * 2);
      bytes_.reset(new char[capacity_]);
    }
    return bytes_.get();
  }
  // Doubles the room, keeping the first filled bytes.
  char* grow(size_t filled) {
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), bytes_.get(), filled);
    bytes_ = std::move(larger);
    capacity_ *= 2;
    return bytes_.get();
  }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
};

// Reads a regular file whose size was just taken: one read call when that size still holds
// (a regular file reads short only at its end), more only when the file has grown since.
Result<std::string_view> read_whole(int fd, size_t size, ReadBuffer& buffer) {
  using Read = Result<std::string_view>;
  char* bytes = buffer.reserve(size + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == buffer.capacity()) bytes = buffer.grow(filled);
    size_t room = buffer.capacity() - filled;
    ssize_t n = ::read(fd, bytes + filled, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::Error(os_error_text(errno));
    filled += static_cast<size_t>(n);
    if (n == 0 || static_cast<size_t>(n) < room) break;
  }
  return Read::Ok(std::string_view(bytes, filled));
}

// Searches one candidate into outcome; answers false when the whole search must fail.
bool search_file(const SearchPattern& pattern, const Candidate& file, ReadBuffer& buffer, FileOutcome& outcome) {
  // One open per file, confined below the content root with no link on the way (the walk
  // resolved the ones it follows); its size and kind come from the open descriptor.
  // Non-blocking, so a pipe that happens to be named *.md cannot stall the search.
  Result<UniqueFd> fd = file.root->open_below(file.path_to_open(), O_RDONLY | O_NONBLOCK | O_NOCTTY, Links::kRefuse);
  if (!fd.ok()) {
    outcome.error = fd.error();
    return false;
  }
  struct stat info;
  if (::fstat(fd.value().get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) > kSearchMaxFileBytes) {
    return true;
  }
  Result<std::string_view> text = read_whole(fd.value().get(), static_cast<size_t>(info.st_size), buffer);
  if (!text.ok()) {
    outcome.error = text.error();
    return false;
  }
  if (!is_valid_utf8(text.value())) {
    outcome.error = kNotUtf8Message;
    return false;
  }
  std::string path = to_valid_utf8(file.shown);
  std::replace(path.begin(), path.end(), '\\', '/');
  search_text(pattern, path, text.value(), outcome.hits);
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
  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  const ContentRoots& roots = folders.value().content;
  if (trim_whitespace(query.query).empty()) return Found::Ok({});
  auto pattern = build_search_regex(query.query, query.case_sensitive, query.whole_word,
                                    query.use_regex);
  if (!pattern.ok()) return pattern.status();

  // Files are read and matched in parallel while the walk goes on; the answer keeps the walk
  // order, and the failure reported is that of the first failing file in that order.
  CandidateQueue queue;
  std::atomic<size_t> first_failure{SIZE_MAX};
  auto work = [&] {
    ReadBuffer buffer;
    size_t i;
    const Candidate* file;
    FileOutcome* outcome;
    while (queue.take(&i, &file, &outcome)) {
      if (i > first_failure.load()) continue;
      if (!search_file(*pattern.value(), *file, buffer, *outcome)) {
        size_t seen = first_failure.load();
        while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
    workers.emplace_back(work);
  }
  if (roots.src_content()) {
    collect_candidates({&*roots.src_content(), &roots, nullptr}, roots.src_content()->fd(), "", queue);
  }
  for (const ConfiguredCollection& collection : roots.configured()) {
    if (collection.folder) collect_candidates({&*collection.folder, &roots, &collection.declared}, collection.folder->fd(), "", queue);
  }
  queue.finish();
  work();
  for (std::thread& worker : workers) worker.join();

  std::deque<FileOutcome>& outcomes = queue.outcomes();
  if (first_failure.load() != SIZE_MAX) return Found::Error(outcomes[first_failure.load()].error);
  size_t count = 0;
  for (const FileOutcome& outcome : outcomes) count += outcome.hits.size();
  std::vector<SearchHit> hits;
  hits.reserve(count);
  for (FileOutcome& outcome : outcomes) {
    std::move(outcome.hits.begin(), outcome.hits.end(), std::back_inserter(hits));
  }
  return Found::Ok(std::move(hits));
}

}  // namespace tessaline
