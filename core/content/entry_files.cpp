#include "core/content/entry_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/content/collections.h"
#include "core/project/paths.h"
#include "core/content/stamp_records.h"
#include "core/safety/history.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/log.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// Lines as a line reader sees them: split at \n, a \r right before it removed too, and no
// empty line after a final \n.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string join_lines(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  // Sized once: a long body grown line by line is copied over and over into fresh pages.
  size_t size = to > from ? to - from - 1 : 0;
  for (size_t i = from; i < to; ++i) size += lines[i].size();
  std::string joined;
  joined.reserve(size);
  for (size_t i = from; i < to; ++i) {
    if (i > from) joined += '\n';
    joined.append(lines[i]);
  }
  return joined;
}

bool is_fence(std::string_view line) { return trim_whitespace(line) == "---"; }



std::string already_exists(std::string_view relative_path) {
  return "A file already exists at " + trim_whitespace(relative_path) +
         ". Choose a different name.";
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  out.append(text, start);
  text.swap(out);
}

}  // namespace

namespace {

// The fences at the start of a text: its lines after leading white space, whether the first
// is an opening fence, and the index of the closing one when there is one.
struct Fences {
  std::vector<std::string_view> lines;
  bool opens = false;
  std::optional<size_t> close;
};

Fences find_fences(std::string_view text) {
  Fences found;
  std::string_view trimmed_start = trim_leading_whitespace(text);
  if (trimmed_start.substr(0, 3) != "---") return found;
  found.lines = split_lines(trimmed_start);
  if (found.lines.empty() || !is_fence(found.lines[0])) return found;
  found.opens = true;
  for (size_t close = 1; close < found.lines.size(); ++close) {
    if (is_fence(found.lines[close])) {
      found.close = close;
      break;
    }
  }
  return found;
}

}  // namespace

MarkdownParts split_frontmatter(std::string_view text) {
  Fences fences = find_fences(text);
  if (!fences.close) return {{}, std::string(text), std::nullopt};
  return {join_lines(fences.lines, 1, *fences.close),
          join_lines(fences.lines, *fences.close + 1, fences.lines.size()), std::nullopt};
}

std::optional<std::string> frontmatter_of_head(std::string_view head, bool whole_file) {
  // A cut line could read as a fence ("---" of "----"): only whole lines count.
  if (!whole_file) head = head.substr(0, head.rfind('\n') + 1);
  if (!whole_file && trim_leading_whitespace(head).empty()) return std::nullopt;
  Fences fences = find_fences(head);
  if (fences.close) return join_lines(fences.lines, 1, *fences.close);
  if (fences.opens && !whole_file) return std::nullopt;
  return std::string();
}

std::string_view line_ending_of(std::string_view text) {
  // Most text has no carriage return at all: one fast scan answers it.
  if (text.find('\r') == std::string_view::npos) return "\n";
  size_t crlf = 0;
  size_t lf = 0;
  for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    if (i > 0 && text[i - 1] == '\r') {
      ++crlf;
    } else {
      ++lf;
    }
  }
  return crlf > lf ? "\r\n" : "\n";
}

std::string adapt_line_endings(std::string_view old_text, std::string_view new_text) {
  const std::string_view ending = line_ending_of(old_text);
  const bool old_ends_with_newline = !old_text.empty() && old_text.back() == '\n';

  std::string text(new_text);
  replace_all(text, "\r\n", "\n");
  if (ending == "\r\n") replace_all(text, "\n", "\r\n");
  if (!old_ends_with_newline) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
      text.resize(text.size() - 2);
    } else if (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
  } else if (text.empty() || text.back() != '\n') {
    text.append(ending);
  }
  return text;
}

namespace {

// The project, its content root and one path's place below it, or the message that stops the
// command.
struct EntryPlace {
  ProjectFolders folders;
  Location place;
};

Result<EntryPlace> locate_entry(std::string_view project_root, std::string_view relative_path) {
  using Located = Result<EntryPlace>;
  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  Result<Location> place = safe_content_file_path(folders.value().content, relative_path);
  if (!place.ok()) return place.status();
  return Located::Ok({std::move(folders.value()), std::move(place.value())});
}

}  // namespace

namespace {

// A stamp about to be handed out for text: recorded, or when the records are full, waited
// past, so a later change to the file is always told apart from text.
void hand_out_stamp(const std::optional<EntryKey>& key, int64_t stamp, std::string_view text) {
  if (!key || !stamp_records().record(*key, stamp, text)) wait_for_clock_to_pass(stamp);
}

// The stamp to hand out with the text just read from file. A stamp the core handed out before
// for other text means the file changed within one clock tick after: the file is stamped anew
// (its text untouched), as that stamp must keep meaning the text it was handed out with.
int64_t stamp_for_read(int file, const std::optional<EntryKey>& key, int64_t stamp, std::string_view text) {
  std::optional<RecordedText> recorded = key ? stamp_records().recorded(*key, stamp) : std::nullopt;
  if (!recorded || recorded->matches(text)) return stamp;
  Result<int64_t> fresh = ::futimens(file, nullptr) == 0 ? stamp_of(file) : Result<int64_t>::Error("");
  if (!fresh.ok() || fresh.value() == stamp) {
    // A file this process may not stamp: the stamp now stands for the text read last.
    hand_out_stamp(key, stamp, text);
    return stamp;
  }
  hand_out_stamp(key, fresh.value(), text);
  return fresh.value();
}

// Two rounds of flushes, as a bare durable write has: the entry's new file with what the
// snapshot needs before it is listed; then, once the index lists the version and the new file
// has the entry's name, the entry's folder with what keeps the listing. A snapshot that fails
// leaves its reason and the write goes on.
Status flush_and_place(std::optional<StagedSnapshot>& snapshot, StagedWrite& entry, std::string& snapshot_failure) {
  std::vector<int> first{entry.file.get()};
  if (snapshot) {
    std::vector<int> files = before_placing_files(*snapshot);
    first.insert(first.end(), files.begin(), files.end());
  }
  Status synced = sync_together(first);
  if (!synced.ok()) {
    if (snapshot) drop_history_snapshot(*snapshot);
    drop_staged_write(entry);
    return synced;
  }
  UniqueFd entry_folder(::openat(entry.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<int> second;
  if (entry_folder.valid()) second.push_back(entry_folder.get());
  if (snapshot) {
    Status finished = finish_history_snapshot(*snapshot);
    if (finished.ok()) {
      std::vector<int> files = after_placing_files(*snapshot);
      second.insert(second.end(), files.begin(), files.end());
    } else {
      snapshot_failure = finished.error();
      snapshot.reset();
    }
  }
  Status placed = place_staged_write(entry);
  if (!placed.ok()) return placed;
  // Best effort (some file systems cannot sync folders); the versions the index no longer
  // lists go meanwhile, as nothing waits on their removal.
  std::function<void()> remove_expired;
  if (snapshot && !snapshot->expired.empty()) remove_expired = [&] { remove_expired_versions(*snapshot); };
  sync_together(second, remove_expired).ignore_error();
  return Status::Ok();
}

// The entry's new file: made of a version the history has just stopped listing when there is
// one (so a save in steady state neither creates a file nor removes one), else a new file.
Result<StagedWrite> stage_entry_file(Location& place, std::string_view text, std::optional<StagedSnapshot>& snapshot) {
  if (snapshot) {
    if (std::optional<std::string> spare = take_expired_version(*snapshot)) {
      std::optional<StagedWrite> reused =
          stage_atomic_write_from_spare(place.folder.get(), place.name, text, snapshot->folder.get(), *spare);
      if (reused) return Result<StagedWrite>::Ok(std::move(*reused));
    }
  }
  return stage_atomic_write(place.folder.get(), place.name, text);
}

}  // namespace

Result<WrittenEntry> write_entry_text(const RootedDir& project, Location& place, std::string_view relative_path,
                                      const OpenText* old, std::string_view new_text) {
  using Written = Result<WrittenEntry>;
  WrittenEntry written;
  std::optional<StagedSnapshot> snapshot;
  if (old) {
    Result<StagedSnapshot> staged = stage_history_snapshot(project, relative_path, old->text, old->file.get());
    if (staged.ok()) {
      snapshot = std::move(staged.value());
    } else {
      written.snapshot_failure = staged.error();
    }
  }
  Status folders = create_missing_folders(place);
  if (!folders.ok()) {
    if (snapshot) drop_history_snapshot(*snapshot);
    return folders.status();
  }
  Result<StagedWrite> entry = stage_entry_file(place, new_text, snapshot);
  if (!entry.ok()) {
    if (snapshot) drop_history_snapshot(*snapshot);
    return entry.status();
  }
  Result<int64_t> stamp = stamp_of(entry.value().file.get());
  if (!stamp.ok()) {
    if (snapshot) drop_history_snapshot(*snapshot);
    drop_staged_write(entry.value());
    return stamp.status();
  }
  written.stamp = stamp.value();
  Status placed = flush_and_place(snapshot, entry.value(), written.snapshot_failure);
  if (!placed.ok()) return placed.status();
  return Written::Ok(std::move(written));
}

namespace {

// The parts of an open entry, with the stamp they stand for.
Result<MarkdownParts> read_open_entry(int file, const Location& place) {
  using Read = Result<MarkdownParts>;
  // The stamp first, then the text once the clock has passed it: a change after the read
  // always carries another stamp, and one during the read leaves this stamp stale (a conflict,
  // never a silent overwrite).
  Result<int64_t> stamp = stamp_of(file);
  if (stamp.ok()) wait_for_clock_to_pass(stamp.value());
  std::string text;
  Status read = read_fd_into(file, &text);
  if (!read.ok()) return read.status();
  if (!is_valid_utf8(text)) return Read::Error(kNotUtf8Message);
  MarkdownParts parts = split_frontmatter(text);
  if (stamp.ok()) {
    parts.mtime_ms = stamp_for_read(file, entry_key(place.folder.get(), place.name), stamp.value(), text);
  }
  return Read::Ok(std::move(parts));
}

constexpr size_t kFirstHeadBytes = 16 << 10;
constexpr size_t kMostHeadBytes = 256 << 10;

// The frontmatter of an open file from as few of its first bytes as tell it.
Result<std::string> read_frontmatter_at_start(int file) {
  using Read = Result<std::string>;
  std::string head;
  for (size_t want = kFirstHeadBytes;; want = std::min(want * 2, kMostHeadBytes + 1)) {
    Result<size_t> got = read_fd_some(file, &head, want - head.size());
    if (!got.ok()) return got.status();
    const bool whole_file = head.size() < want;
    if (std::optional<std::string> frontmatter = frontmatter_of_head(head, whole_file)) {
      // Every whole line read is checked, as the full read checks the whole text.
      if (!is_valid_utf8(whole_file ? head : std::string_view(head).substr(0, head.rfind('\n') + 1))) {
        return Read::Error(kNotUtf8Message);
      }
      return Read::Ok(std::move(*frontmatter));
    }
    if (head.size() > kMostHeadBytes) return Read::Error(kFrontmatterTooLongMessage);
  }
}

}  // namespace

Result<MarkdownParts> read_content_file(std::string_view project_root,
                                        std::string_view relative_path) {
  using Read = Result<MarkdownParts>;
  Result<EntryPlace> entry = locate_entry(project_root, relative_path);
  if (!entry.ok()) return entry.status();
  const Location& place = entry.value().place;
  if (!place.found) return Read::Error(os_error_text(ENOENT));
  Result<UniqueFd> file = open_regular_at(place.folder.get(), place.name);
  if (!file.ok()) return file.status();
  return read_open_entry(file.value().get(), place);
}

const char kFrontmatterTooLongMessage[] = "The frontmatter is too long to read.";

Result<EntryFrontmatter> read_entry_frontmatter(const ContentRoots& content, std::string_view relative_path,
                                                std::optional<int64_t> known_mtime_ms) {
  using Read = Result<EntryFrontmatter>;
  Result<Location> located = safe_content_file_path(content, relative_path);
  if (!located.ok()) return located.status();
  const Location& place = located.value();
  if (!place.found) return Read::Error(os_error_text(ENOENT));
  struct stat info;
  Result<UniqueFd> opened = open_regular_at(place.folder.get(), place.name, &info);
  if (!opened.ok()) return opened.status();
  const int file = opened.value().get();
  const int64_t stamp = epoch_ms(info.st_mtim);  // as stamp_of takes it, one fstat fewer

  // A stamp the core recorded with its text stands for that text only, which takes the whole
  // file to check: read as read_content_file reads it (this may stamp the file anew).
  std::optional<EntryKey> key = entry_key(place.folder.get(), place.name);
  if (key && stamp_records().recorded(*key, stamp)) {
    Result<MarkdownParts> parts = read_open_entry(file, place);
    if (!parts.ok()) return parts.status();
    const int64_t handed_out = parts.value().mtime_ms.value_or(stamp);
    if (known_mtime_ms == handed_out) return Read::Ok({std::nullopt, handed_out});
    return Read::Ok({std::move(parts.value().frontmatter), handed_out});
  }
  if (known_mtime_ms == stamp) return Read::Ok({std::nullopt, stamp});
  wait_for_clock_to_pass(stamp);  // as read_open_entry does
  Result<std::string> frontmatter = read_frontmatter_at_start(file);
  if (!frontmatter.ok()) return frontmatter.status();
  return Read::Ok({std::move(frontmatter.value()), stamp});
}

Result<SaveResult> write_content_file(std::string_view project_root,
                                      std::string_view relative_path, std::string_view content,
                                      std::optional<int64_t> expected_mtime_ms) {
  using Saved = Result<SaveResult>;
  Result<EntryPlace> entry = locate_entry(project_root, relative_path);
  if (!entry.ok()) return entry.status();
  Location& place = entry.value().place;
  if (!is_md_extension(place.name)) return Saved::Error("Only .md and .mdx files can be written.");
  const std::optional<EntryKey> key = entry_key(place.folder.get(), place.name);
  const bool creates_folders = !place.missing.empty();

  std::string text(content);
  std::optional<OpenText> old;
  if (std::optional<struct stat> existing = stat_location(place)) {
    if (!S_ISREG(existing->st_mode)) return Saved::Error(kNotRegularFileMessage);
    Result<OpenText> disk = read_utf8_open_at(place.folder.get(), place.name);
    if (!disk.ok()) return disk.status();
    if (expected_mtime_ms) {
      std::optional<RecordedText> recorded = key ? stamp_records().recorded(*key, *expected_mtime_ms) : std::nullopt;
      if (!stamp_proves_unchanged(epoch_ms(existing->st_mtim), *expected_mtime_ms, recorded, disk.value().text)) {
        return Saved::Ok({false, std::nullopt, true, std::move(disk.value().text)});
      }
    }
    text = adapt_line_endings(disk.value().text, content);
    old = std::move(disk.value());
  }
  Result<WrittenEntry> written = write_entry_text(entry.value().folders.project, place, relative_path,
                                                  old ? &*old : nullptr, text);
  if (!written.ok()) return written.status();
  if (!written.value().snapshot_failure.empty()) {
    log_warning("history snapshot: " + written.value().snapshot_failure);
  }
  // Keyed anew when the save created the entry's folder.
  hand_out_stamp(creates_folders ? entry_key(place.folder.get(), place.name) : key, written.value().stamp, text);
  return Saved::Ok({true, written.value().stamp, false, std::nullopt});
}

Status create_content_file(std::string_view project_root, std::string_view relative_path,
                           std::string_view content) {
  Result<EntryPlace> entry = locate_entry(project_root, relative_path);
  if (!entry.ok()) return entry.status();
  Location& place = entry.value().place;
  if (!is_md_extension(place.name)) return Status::Error("Only .md and .mdx files can be created.");
  if (place.found) return Status::Error(already_exists(relative_path));
  Status folders = create_missing_folders(place);
  if (!folders.ok()) return folders;
  return write_atomic_at(place.folder.get(), place.name, content);
}

Status rename_content_file(std::string_view project_root, std::string_view from_path,
                           std::string_view to_path) {
  Result<EntryPlace> from = locate_entry(project_root, from_path);
  if (!from.ok()) return from.status();
  std::optional<struct stat> source = stat_location(from.value().place);
  if (!source || !S_ISREG(source->st_mode)) return Status::Error("Source file does not exist.");
  Result<Location> to = safe_content_file_path(from.value().folders.content, to_path);
  if (!to.ok()) return to.status();
  if (!is_md_extension(to.value().name)) return Status::Error("Only .md and .mdx files are allowed.");
  if (to.value().found) return Status::Error(already_exists(to_path));
  Status folders = create_missing_folders(to.value());
  if (!folders.ok()) return folders;
  // Never replaces what another program put at the new name meanwhile.
  if (::renameat2(from.value().place.folder.get(), from.value().place.name.c_str(),
                  to.value().folder.get(), to.value().name.c_str(), RENAME_NOREPLACE) != 0) {
    return Status::Error("Rename failed: " + os_error_text(errno));
  }
  return Status::Ok();
}

Result<TrashEntry> delete_content_file(std::string_view project_root,
                                       std::string_view relative_path) {
  Result<EntryPlace> entry = locate_entry(project_root, relative_path);
  if (!entry.ok()) return entry.status();
  std::optional<struct stat> existing = stat_location(entry.value().place);
  if (!existing || !S_ISREG(existing->st_mode)) return Result<TrashEntry>::Error("File does not exist.");
  return move_path_to_trash(entry.value().folders.project, entry.value().place, relative_path);
}

}  // namespace tessaline
