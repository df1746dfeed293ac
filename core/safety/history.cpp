#include "core/safety/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/project/paths.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/os_error.h"
#include "core/support/sha256.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

constexpr char kHistoryFolder[] = ".tessaline/history";

std::string entry_history_path(std::string_view relative_path) {
  return std::string(kHistoryFolder) + "/" + hash_rel_path(relative_path);
}

std::string version_name(int64_t timestamp) { return std::to_string(timestamp) + ".md"; }

bool anything_at(int folder, const std::string& name) { return stat_at(folder, name.c_str()).has_value(); }

// An index as the next snapshot finds it: its records (none when it is missing, not a
// regular file, not JSON or of another shape: the snapshot then starts a fresh index), its
// size, and the open file when it may be rewritten in place (a regular file with no other
// name, so no write through it reaches anything but this index).
struct FoundIndex {
  SortedJson records = SortedJson::array();
  size_t size = 0;
  UniqueFd writable;
};

Result<FoundIndex> load_index_for_append(int folder) {
  using Found = Result<FoundIndex>;
  FoundIndex found;
  // Opened for writing first: the one open (and one stat) a save makes in the common case.
  UniqueFd file(::openat(folder, "index.json", O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  std::string text;
  if (file.valid() && ::fstat(file.get(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return Found::Ok(std::move(found));
    Status read = read_fd_into(file.get(), &text, info.st_size);
    if (!read.ok()) return read.status();
    if (!is_valid_utf8(text)) return Found::Error(kNotUtf8Message);
    if (info.st_nlink == 1) found.writable = std::move(file);
  } else {
    // Missing, a link, or not ours to write: read as it is, if it is a file at all.
    std::optional<struct stat> index = stat_at(folder, "index.json");
    if (!index || !S_ISREG(index->st_mode)) return Found::Ok(std::move(found));
    Result<std::string> read = read_utf8_at(folder, "index.json");
    if (!read.ok()) return read.status();
    text = std::move(read.value());
  }
  found.size = text.size();
  Result<SortedJson> parsed = parse_json(text);
  if (parsed.ok() && parsed.value().is_object()) {
    auto versions = parsed.value().find("versions");
    if (versions != parsed.value().end() && versions->is_array()) found.records = *versions;
  }
  return Found::Ok(std::move(found));
}

// An index rewritten in place must be one write that leaves no old byte after the new text:
// no shorter than the old, and within one page, which a write never leaves half done when
// the process is killed.
constexpr size_t kLargestIndexWrittenInPlace = 4096;

// An entry's history folder, or none when it has no history; links on the way are refused.
Result<std::optional<RootedDir>> open_entry_history(std::string_view project_root,
                                                    std::string_view relative_path) {
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return project.status();
  return project.value().open_existing_dir(entry_history_path(relative_path), Links::kRefuse);
}

}  // namespace

std::string hash_rel_path(std::string_view relative_path) { return sha256_hex(relative_path); }

namespace {

// Links the open file as folder/name when it is a regular file of size bytes with no other
// name (another name could change the version's text later). Through /proc, as linking a
// descriptor directly needs a privilege; false when the link cannot be made.
bool link_version(int source_file, size_t size, int folder, const std::string& name) {
  struct stat info;
  if (source_file < 0 || ::fstat(source_file, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_nlink != 1 || static_cast<uint64_t>(info.st_size) != size) {
    return false;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(source_file);
  return ::linkat(AT_FDCWD, path.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

Result<StagedSnapshot> stage_history_snapshot(const RootedDir& project, std::string_view relative_path,
                                              std::string_view content, int source_file, int64_t now) {
  using Staged = Result<StagedSnapshot>;
  Result<Location> place = project.locate(entry_history_path(relative_path) + "/index.json", Links::kRefuse);
  if (!place.ok()) return place.status();
  Status folders = create_missing_folders(place.value());
  if (!folders.ok()) return folders.status();
  StagedSnapshot snapshot;
  snapshot.folder = std::move(place.value().folder);
  int folder = snapshot.folder.get();

  // A version file of this millisecond already exists when two snapshots land in one
  // millisecond; overwriting it would lose the earlier text, so take the next free one.
  int64_t timestamp = now;
  while (anything_at(folder, version_name(timestamp))) ++timestamp;
  snapshot.version_name = version_name(timestamp);
  snapshot.linked = link_version(source_file, content.size(), folder, snapshot.version_name);
  if (!snapshot.linked) {
    Result<UniqueFd> version = write_new_file_open_at(folder, snapshot.version_name, content);
    if (!version.ok()) return version.status();
    snapshot.version = std::move(version.value());
  }

  Result<FoundIndex> index = load_index_for_append(folder);
  if (!index.ok()) {
    drop_history_snapshot(snapshot);
    return index.status();
  }
  SortedJson& list = index.value().records;
  list.push_back(SortedJson{{"size", content.size()}, {"timestamp", timestamp}});
  if (list.size() > kHistoryVersionsKept) {
    size_t cut = list.size() - kHistoryVersionsKept;
    for (size_t i = 0; i < cut; ++i) {
      const SortedJson& record = list[i];
      if (!record.is_object()) continue;
      auto stamp = record.find("timestamp");
      if (stamp != record.end() && is_int64(*stamp)) snapshot.expired.push_back(version_name(stamp->get<int64_t>()));
    }
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  std::string text = to_metadata_text(SortedJson{{"versions", list}});
  snapshot.folder_for_sync = UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (index.value().writable.valid() && text.size() >= index.value().size &&
      text.size() <= kLargestIndexWrittenInPlace) {
    // Written now, so it is flushed in the save's first round; listing the version before the
    // save is done is harmless, as the version holds the entry's text as it stands.
    ssize_t n = ::pwrite(index.value().writable.get(), text.data(), text.size(), 0);
    if (n != static_cast<ssize_t>(text.size())) {
      int error = n < 0 ? errno : EIO;
      drop_history_snapshot(snapshot);
      return Staged::Error(os_error_text(error));
    }
    snapshot.index_in_place = std::move(index.value().writable);
    snapshot.version_name.clear();  // listed now: kept
    return Staged::Ok(std::move(snapshot));
  }
  // Otherwise replaced in one step: a process killed mid-write must not leave an empty index,
  // which would drop every earlier version from the list.
  Result<StagedWrite> staged = stage_atomic_write(folder, "index.json", text);
  if (!staged.ok()) {
    drop_history_snapshot(snapshot);
    return staged.status();
  }
  snapshot.index = std::move(staged.value());
  return Staged::Ok(std::move(snapshot));
}

std::vector<int> before_placing_files(const StagedSnapshot& snapshot) {
  std::vector<int> files;
  if (snapshot.version.valid()) files.push_back(snapshot.version.get());
  if (snapshot.index.file.valid()) files.push_back(snapshot.index.file.get());
  if (snapshot.index_in_place.valid()) files.push_back(snapshot.index_in_place.get());
  // A linked version is the entry's old file: its new name must last before the old goes. An
  // index rewritten already lists the version: its name must last with it.
  if ((snapshot.linked || snapshot.index_in_place.valid()) && snapshot.folder_for_sync.valid()) {
    files.push_back(snapshot.folder_for_sync.get());
  }
  return files;
}

Status finish_history_snapshot(StagedSnapshot& snapshot) {
  if (snapshot.index_in_place.valid()) return Status::Ok();  // written when staged
  Status placed = place_staged_write(snapshot.index);
  if (!placed.ok()) {
    drop_history_snapshot(snapshot);
    return placed;
  }
  snapshot.version_name.clear();  // listed now: kept
  return Status::Ok();
}

std::vector<int> after_placing_files(const StagedSnapshot& snapshot) {
  if (snapshot.index_in_place.valid()) return {};  // flushed in the first round
  if (snapshot.folder_for_sync.valid()) return {snapshot.folder_for_sync.get()};
  return {};
}

std::optional<std::string> take_expired_version(StagedSnapshot& snapshot) {
  if (!snapshot.index_in_place.valid() || snapshot.expired.empty()) return std::nullopt;
  std::string name = std::move(snapshot.expired.back());
  snapshot.expired.pop_back();
  return name;
}

void remove_expired_versions(StagedSnapshot& snapshot) {
  for (const std::string& name : snapshot.expired) {
    ::unlinkat(snapshot.folder.get(), name.c_str(), 0);  // errors ignored
  }
  snapshot.expired.clear();
}

void drop_history_snapshot(StagedSnapshot& snapshot) {
  drop_staged_write(snapshot.index);
  snapshot.index_in_place = UniqueFd();
  snapshot.version = UniqueFd();
  if (!snapshot.version_name.empty()) ::unlinkat(snapshot.folder.get(), snapshot.version_name.c_str(), 0);
  snapshot.version_name.clear();
}

Status append_history_snapshot(const RootedDir& project, std::string_view relative_path,
                               std::string_view content, int64_t now) {
  Result<StagedSnapshot> staged = stage_history_snapshot(project, relative_path, content, -1, now);
  if (!staged.ok()) return staged.status();
  StagedSnapshot& snapshot = staged.value();
  Status synced = sync_together(before_placing_files(snapshot));
  if (!synced.ok()) {
    drop_history_snapshot(snapshot);
    return synced;
  }
  Status finished = finish_history_snapshot(snapshot);
  if (!finished.ok()) return finished;
  sync_together(after_placing_files(snapshot)).ignore_error();  // best effort, as for a folder
  remove_expired_versions(snapshot);
  return Status::Ok();
}

Result<std::vector<HistoryVersion>> list_file_history(std::string_view project_root,
                                                      std::string_view relative_path) {
  using Listed = Result<std::vector<HistoryVersion>>;
  std::vector<HistoryVersion> versions;
  Result<std::optional<RootedDir>> folder = open_entry_history(project_root, relative_path);
  if (!folder.ok()) return folder.status();
  if (!folder.value() || !anything_at(folder.value()->fd(), "index.json")) return Listed::Ok(versions);
  Result<std::string> text = read_utf8_at(folder.value()->fd(), "index.json");
  if (!text.ok()) return text.status();
  Result<SortedJson> parsed = parse_json(text.value());
  if (!parsed.ok()) return parsed.status();
  const SortedJson& root = parsed.value();
  if (!root.is_object() || !root.contains("versions") || !root["versions"].is_array()) {
    return Listed::Ok(versions);
  }
  for (const SortedJson& record : root["versions"]) {
    HistoryVersion version;
    if (record.is_object()) {
      auto stamp = record.find("timestamp");
      if (stamp != record.end() && is_int64(*stamp)) version.timestamp = stamp->get<int64_t>();
      auto size = record.find("size");
      if (size != record.end() && size->is_number_integer() &&
          (size->is_number_unsigned() || size->get<int64_t>() >= 0)) {
        version.size = size->get<uint64_t>();
      }
    }
    versions.push_back(version);
  }
  std::stable_sort(versions.begin(), versions.end(),
                   [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
  return Listed::Ok(versions);
}

Result<std::string> read_file_history(std::string_view project_root,
                                      std::string_view relative_path, int64_t timestamp) {
  Result<std::optional<RootedDir>> folder = open_entry_history(project_root, relative_path);
  if (!folder.ok()) return folder.status();
  if (!folder.value()) return Result<std::string>::Error(os_error_text(ENOENT));
  return read_utf8_at(folder.value()->fd(), version_name(timestamp));
}

Status clear_file_history(std::string_view project_root,
                          const std::optional<std::string>& relative_path) {
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return project.status();
  if (relative_path) {
    Result<Location> place = project.value().locate(entry_history_path(*relative_path), Links::kRefuse);
    if (!place.ok()) return place.status();
    return place.value().found ? remove_tree_at(place.value().folder.get(), place.value().name) : Status::Ok();
  }
  // The whole history: emptied, the folder itself kept.
  Result<std::optional<RootedDir>> history = project.value().open_existing_dir(kHistoryFolder, Links::kRefuse);
  if (!history.ok()) return history.status();
  return history.value() ? remove_folder_contents(history.value()->fd()) : Status::Ok();
}

}  // namespace tessaline
