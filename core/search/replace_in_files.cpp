#include "core/search/replace_in_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <optional>
#include <thread>

#include "core/content/entry_files.h"
#include "core/project/paths.h"
#include "core/content/stamp_records.h"
#include "core/search/replace_template.h"
#include "core/search/search_pattern.h"
#include "core/support/file_io.h"
#include "core/support/log.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

// The group a template name refers to: a number when it is all digits, else a group name.
int group_of(const SearchPattern& pattern, const std::string& name) {
  if (name.empty()) return -1;
  if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int number = -1;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error == std::errc() && number <= pattern.group_count() ? number : -1;
  }
  return pattern.group_index(name);
}


}  // namespace

std::string replace_all_matches(const SearchPattern& pattern, std::string_view text,
                                std::string_view replacement, bool use_regex) {
  std::vector<TemplatePiece> pieces;
  if (use_regex) pieces = parse_replacement_template(replacement);
  std::vector<std::string_view> groups;
  std::string out;
  size_t copied_to = 0;
  size_t from = 0;
  bool matched_before = false;
  size_t last_end = 0;
  Span match;
  while (from <= text.size() && pattern.find(text, from, &match, use_regex ? &groups : nullptr)) {
    // An empty match right where the previous match ended is not a new match.
    if (match.begin == match.end && matched_before && match.begin == last_end) {
      if (match.begin >= text.size()) break;
      from = match.begin + utf8_char_length(text, match.begin);
      continue;
    }
    out.append(text.substr(copied_to, match.begin - copied_to));
    if (use_regex) {
      out += expand_replacement(pieces, [&](const std::string& name) {
        int group = group_of(pattern, name);
        return group < 0 ? std::string_view() : groups[group];
      });
    } else {
      out.append(replacement);
    }
    copied_to = match.end;
    matched_before = true;
    last_end = match.end;
    if (match.begin == match.end) {
      if (match.end >= text.size()) break;
      from = match.end + utf8_char_length(text, match.end);
    } else {
      from = match.end;
    }
  }
  out.append(text.substr(copied_to));
  return out;
}

namespace {

// One listed path, located; what became of it once its worker is done.
struct ReplaceJob {
  const std::string* relative = nullptr;
  Location place;
  std::optional<EntryKey> key;
  bool changed = false;
  std::string error;
};

// Rewrites one located file when the replacement changes it; false when it failed.
bool replace_in_file(const RootedDir& project, const SearchPattern& pattern, const SearchQuery& query,
                     std::string_view replacement, ReplaceJob& job) {
  if (!job.place.found) {
    job.error = os_error_text(ENOENT);
    return false;
  }
  Result<OpenText> old = read_utf8_open_at(job.place.folder.get(), job.place.name);
  if (!old.ok()) {
    job.error = old.error();
    return false;
  }
  std::string new_text = replace_all_matches(pattern, old.value().text, replacement, query.use_regex);
  if (new_text == old.value().text) return true;
  Result<WrittenEntry> written = write_entry_text(project, job.place, *job.relative, &old.value(), new_text);
  if (!written.ok()) {
    job.error = written.error();
    return false;
  }
  if (!written.value().snapshot_failure.empty()) {
    log_warning("history before replace: " + written.value().snapshot_failure);
  }
  job.changed = true;
  return true;
}

// Whether two jobs name one file (two spellings of a path, or a path listed twice): those
// must run one after the other.
bool names_a_file_twice(const std::vector<ReplaceJob>& jobs) {
  std::vector<EntryKey> keys;
  for (const ReplaceJob& job : jobs) {
    if (!job.key) return true;  // unknown: assume the worst
    keys.push_back(*job.key);
  }
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Files are rewritten by several workers at once, since each rewrite mostly waits for its
// flushes and the file system commits concurrent flushes together.
constexpr size_t kReplaceWorkers = 8;

}  // namespace

Result<std::vector<std::string>> project_replace_in_files(std::string_view project_root,
                                                          const SearchQuery& query,
                                                          std::string_view replacement,
                                                          const std::vector<std::string>& paths) {
  using Replaced = Result<std::vector<std::string>>;
  std::vector<std::string> changed;
  if (trim_whitespace(query.query).empty() || paths.empty()) return Replaced::Ok(changed);
  auto pattern = build_search_regex(query.query, query.case_sensitive, query.whole_word,
                                    query.use_regex);
  if (!pattern.ok()) return pattern.status();

  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  const RootedDir& project = folders.value().project;

  // Every path located first; the first that cannot be ends the list of jobs (the files
  // before it are still rewritten, then its failure is the answer).
  std::vector<ReplaceJob> jobs;
  std::optional<std::string> unlocatable;
  for (const std::string& relative : paths) {
    Result<Location> place = safe_content_file_path(folders.value().content, relative);
    if (!place.ok()) {
      unlocatable = place.error();
      break;
    }
    ReplaceJob job;
    job.relative = &relative;
    job.key = entry_key(place.value().folder.get(), place.value().name);
    job.place = std::move(place.value());
    jobs.push_back(std::move(job));
  }

  // Workers take jobs in list order; after a failure no later job starts, and the answer is
  // the failure of the earliest failing job.
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{jobs.size()};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      if (i > first_failure.load()) break;
      if (!replace_in_file(project, *pattern.value(), query, replacement, jobs[i])) {
        size_t seen = first_failure.load();
        while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  size_t workers = names_a_file_twice(jobs) ? 1 : std::min(kReplaceWorkers, jobs.size());
  std::vector<std::thread> others;
  for (size_t w = 1; w < workers; ++w) others.emplace_back(work);
  work();
  for (std::thread& other : others) other.join();

  for (size_t i = 0; i < jobs.size() && i <= first_failure.load(); ++i) {
    if (i == first_failure.load()) return Replaced::Error(jobs[i].error);
    if (jobs[i].changed) changed.push_back(*jobs[i].relative);
  }
  if (unlocatable) return Replaced::Error(*unlocatable);
  return Replaced::Ok(changed);
}

}  // namespace tessaline
