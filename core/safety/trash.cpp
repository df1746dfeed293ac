/*
 * Keeps deleted items in .tessaline/trash, one folder per deletion holding the item as content.md
 * and a meta.json with its original path and deletion time. A move puts the content in first and
 * the metadata second; listing, restoring and sweeping then work from that metadata, so the
 * folders on disk are the sole state. Restoring takes its destination from meta.json, not from the
 * id, and removes the entry folder last. Purging goes by id alone and does not read the metadata.
 */
#include "core/safety/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/project/paths.h"
#include "core/safety/history.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

constexpr char kTrashFolder[] = ".tessaline/trash";

// The trash folder, or none when it does not exist; a link there is refused.
Result<std::optional<RootedDir>> open_trash(const RootedDir& project) {
  return project.open_existing_dir(kTrashFolder, Links::kRefuse);
}

// The parsed meta.json of an entry folder (a regular file, never a link).
Result<SortedJson> read_meta(int entry_dir) {
  // Only the JSON syntax is checked here: the value may be of any type, so callers test is_object
  // before looking up a key.
  Result<std::string> text = read_utf8_at(entry_dir, "meta.json");
  if (!text.ok()) return text.status();
  return parse_json(text.value());
}

// Falls back to 0 for a missing or non-integer time, which puts such an entry after those with a
// positive time in list_trash. Good for sorting only: sweep_expired_trash looks the field up
// itself, as 0 would count as long expired.
int64_t deleted_at_of(const SortedJson& meta) {
  if (!meta.is_object()) return 0;
  auto value = meta.find("deletedAtMs");
  return value != meta.end() && is_int64(*value) ? value->get<int64_t>() : 0;
}

// An entry folder of the trash, opened without following a link.
UniqueFd open_entry(const RootedDir& trash, const std::string& id) {
  // Later reads go through this descriptor, so they stay with the same folder even if its name is
  // changed meanwhile.
  return UniqueFd(::openat(trash.fd(), id.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// False for a missing name as well as for something that is not a folder, so restore_from_trash
// gives one message for both.
bool is_folder_at(int folder, const std::string& name) {
  std::optional<struct stat> info = stat_at(folder, name.c_str());
  return info && S_ISDIR(info->st_mode);
}

}  // namespace

// Moves an already located item into a new entry folder named <deletion time>_<hash of the
// original path>. The returned entry carries the time actually used, which can be later than now.
Result<TrashEntry> move_path_to_trash(const RootedDir& project, const Location& item,
                                      std::string_view original_path, int64_t now) {
  using Moved = Result<TrashEntry>;
  std::string key = hash_rel_path(original_path);
  int64_t deleted_at = now;
  // A placeholder so that place outlives the loop; the first pass overwrites it.
  Result<Location> place = Result<Location>::Error("");
  // The same path deleted twice in one millisecond would give the same id. With now at 1000 and
  // 1000_<key> taken, the next try is 1001_<key>, so an earlier deletion is not overwritten.
  for (;; ++deleted_at) {
    std::string id = std::to_string(deleted_at) + "_" + key;
    place = project.locate(std::string(kTrashFolder) + "/" + id + "/content.md", Links::kRefuse);
    if (!place.ok()) return place.status();
    if (!place.value().missing.empty()) break;  // the entry folder is free
  }
  TrashEntry entry{std::to_string(deleted_at) + "_" + key, std::string(original_path), deleted_at};
  Location& target = place.value();
  Status folders = create_missing_folders(target);
  if (!folders.ok()) return folders.status();
  // A rename moves the item without copying its data, and fails if the trash lies on another
  // filesystem. The item's own name is lost here; original_path in meta.json preserves it.
  if (::renameat(item.folder.get(), item.name.c_str(), target.folder.get(), "content.md") != 0) {
    return Moved::Error("Move to trash failed: " + os_error_text(errno));
  }
  SortedJson meta{{"deletedAtMs", deleted_at}, {"originalPath", entry.original_path}};
  // In one step, so an interrupted move never leaves a half-written meta.json.
  Status written = write_atomic_at(target.folder.get(), "meta.json", to_metadata_text(meta));
  if (!written.ok()) return written.status();
  return Moved::Ok(entry);
}

// Returns the entries newest first. Folders without a regular meta.json are passed over, but one
// that cannot be read or parsed fails the whole listing.
Result<std::vector<TrashEntry>> list_trash(std::string_view project_root) {
  using Listed = Result<std::vector<TrashEntry>>;
  std::vector<TrashEntry> entries;
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return project.status();
  Result<std::optional<RootedDir>> trash = open_trash(project.value());
  if (!trash.ok()) return trash.status();
  if (!trash.value()) return Listed::Ok(entries);
  Result<std::vector<FolderItem>> items = list_folder(trash.value()->fd());
  if (!items.ok()) return items.status();
  for (const FolderItem& item : items.value()) {
    // Only real folders with a regular meta.json are entries; links and the rest are not.
    if (item.type != DT_DIR) continue;
    // The type came from an earlier directory read, so the open checks again that this is a folder
    // and not a link; an entry removed meanwhile is skipped.
    UniqueFd entry_dir = open_entry(*trash.value(), item.name);
    if (!entry_dir.valid()) continue;
    std::optional<struct stat> meta_file = stat_at(entry_dir.get(), "meta.json");
    if (!meta_file || !S_ISREG(meta_file->st_mode)) continue;
    Result<SortedJson> meta = read_meta(entry_dir.get());
    if (!meta.ok()) return meta.status();
    TrashEntry entry;
    // A folder name that is not UTF-8 is listed with an empty id, and a missing original path
    // likewise stays empty, so the entry still shows.
    entry.id = is_valid_utf8(item.name) ? item.name : std::string();
    const SortedJson& json = meta.value();
    if (json.is_object() && json.contains("originalPath") && json["originalPath"].is_string()) {
      entry.original_path = json["originalPath"].get<std::string>();
    }
    entry.deleted_at_ms = deleted_at_of(json);
    entries.push_back(std::move(entry));
  }
  // Entries with equal times keep the order in which the folder was read.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.deleted_at_ms > b.deleted_at_ms; });
  return Listed::Ok(entries);
}

// Puts the content back at the path recorded in meta.json. The id is checked before it is used as
// a folder name, and the recorded path goes through safe_content_file_path, as it is read from
// disk and could hold anything.
Status restore_from_trash(std::string_view project_root, std::string_view trash_id) {
  Result<std::string> id = safe_trash_entry_dir(trash_id);
  if (!id.ok()) return id.status();
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return project.status();
  Result<std::optional<RootedDir>> trash = open_trash(project.value());
  if (!trash.ok()) return trash.status();
  if (!trash.value() || !is_folder_at(trash.value()->fd(), id.value())) {
    return Status::Error("Trash entry not found.");
  }
  UniqueFd entry_dir = open_entry(*trash.value(), id.value());
  if (!entry_dir.valid()) return Status::Error(os_error_text(errno));
  Result<SortedJson> meta = read_meta(entry_dir.get());
  if (!meta.ok()) return meta.status();
  const SortedJson& json = meta.value();
  if (!json.is_object() || !json.contains("originalPath") || !json["originalPath"].is_string()) {
    return Status::Error("Bad trash metadata.");
  }
  Result<ContentRoots> content = ContentRoots::open(project.value(), project.value().path());
  if (!content.ok()) return content.status();
  Result<Location> destination =
      safe_content_file_path(content.value(), json["originalPath"].get<std::string>());
  if (!destination.ok()) return destination.status();
  // Gives a clear message in the usual case. A file that appears after this check is caught by
  // RENAME_NOREPLACE below.
  if (destination.value().found) {
    return Status::Error("A file already exists at the original path. Rename or remove it first.");
  }
  Status folders = create_missing_folders(destination.value());
  if (!folders.ok()) return folders;
  // Never replaces what another program put there meanwhile.
  if (::renameat2(entry_dir.get(), "content.md", destination.value().folder.get(),
                  destination.value().name.c_str(), RENAME_NOREPLACE) != 0) {
    // Reached with EEXIST when the destination was taken meanwhile, or ENOENT when the entry has
    // no content.md. The entry folder is left as it was.
    return Status::Error(os_error_text(errno));
  }
  // Must follow the rename, as it deletes whatever the entry folder still holds.
  return remove_tree_at(trash.value()->fd(), id.value());
}

// Deletes one entry for good, or everything in the trash when no id is given. A bad id is refused
// before the project is opened.
Status purge_trash(std::string_view project_root, const std::optional<std::string>& trash_id) {
  std::optional<std::string> id;
  if (trash_id) {
    Result<std::string> checked = safe_trash_entry_dir(*trash_id);
    if (!checked.ok()) return checked.status();
    id = std::move(checked.value());
  }
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return project.status();
  Result<std::optional<RootedDir>> trash = open_trash(project.value());
  if (!trash.ok()) return trash.status();
  if (!trash.value()) return Status::Ok();
  // Empties the trash but keeps the folder itself.
  if (!id) return remove_folder_contents(trash.value()->fd());
  // An entry already gone counts as purged, so repeating the call does no harm.
  if (!stat_at(trash.value()->fd(), id->c_str())) return Status::Ok();
  return remove_tree_at(trash.value()->fd(), *id);
}

// Removes entries older than kTrashKeptMs. It has no result to return, so any failure just leaves
// the entry, or the whole trash, as it is.
void sweep_expired_trash(const RootedDir& project, int64_t now) {
  // If kTrashKeptMs were 1000 and now 5000, the cutoff would be 4000: an entry deleted at 3999
  // goes, one deleted at exactly 4000 stays.
  int64_t cutoff = now - kTrashKeptMs;
  Result<std::optional<RootedDir>> trash = open_trash(project);
  if (!trash.ok() || !trash.value()) return;
  Result<std::vector<FolderItem>> items = list_folder(trash.value()->fd());
  if (!items.ok()) return;
  for (const FolderItem& item : items.value()) {
    if (item.type != DT_DIR) continue;
    UniqueFd entry_dir = open_entry(*trash.value(), item.name);
    if (!entry_dir.valid()) continue;
    Result<SortedJson> meta = read_meta(entry_dir.get());
    // Unlike list_trash, damaged metadata skips just this entry, so the rest are still swept.
    if (!meta.ok() || !meta.value().is_object()) continue;
    auto deleted_at = meta.value().find("deletedAtMs");
    // Without a usable deletion time the age is unknown, so the entry is kept.
    if (deleted_at == meta.value().end() || !is_int64(*deleted_at)) continue;
    if (deleted_at->get<int64_t>() < cutoff) remove_tree_at(trash.value()->fd(), item.name).ignore_error();  // tried again next time
  }
}

}  // namespace tessaline
