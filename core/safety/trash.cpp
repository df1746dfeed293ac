#include "core/safety/trash.h"

#include <algorithm>
#include <system_error>

#include "core/content/paths.h"
#include "core/safety/history.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

fs::path trash_root(std::string_view project_root) {
  return fs::path(project_root) / ".tessaline" / "trash";
}




// The parsed meta.json of an entry folder.
Result<SortedJson> read_meta(const fs::path& entry_dir) {
  Result<std::string> text = read_utf8_file(entry_dir / "meta.json");
  if (!text.ok()) return Result<SortedJson>::Error(text.error());
  return parse_json(text.value());
}

int64_t deleted_at_of(const SortedJson& meta) {
  if (!meta.is_object()) return 0;
  auto value = meta.find("deletedAtMs");
  return value != meta.end() && is_int64(*value) ? value->get<int64_t>() : 0;
}

}  // namespace

Result<TrashEntry> move_path_to_trash(std::string_view project_root, const fs::path& item,
                                      std::string_view original_path, int64_t now) {
  using Moved = Result<TrashEntry>;
  std::string key = hash_rel_path(original_path);
  int64_t deleted_at = now;
  while (anything_at(trash_root(project_root) / (std::to_string(deleted_at) + "_" + key))) {
    ++deleted_at;
  }
  TrashEntry entry{std::to_string(deleted_at) + "_" + key, std::string(original_path), deleted_at};
  fs::path entry_dir = trash_root(project_root) / entry.id;

  std::error_code error;
  fs::create_directories(entry_dir, error);
  if (error) return Moved::Error(os_error_text(error));
  fs::rename(item, entry_dir / "content.md", error);
  if (error) return Moved::Error("Move to trash failed: " + os_error_text(error));
  SortedJson meta{{"deletedAtMs", deleted_at}, {"originalPath", entry.original_path}};
  // In one step, so an interrupted move never leaves a half-written meta.json.
  Status written = write_atomic(entry_dir / "meta.json", to_metadata_text(meta));
  if (!written.ok()) return Moved::Error(written.message());
  return Moved::Ok(entry);
}

Result<std::vector<TrashEntry>> list_trash(std::string_view project_root) {
  using Listed = Result<std::vector<TrashEntry>>;
  std::vector<TrashEntry> entries;
  fs::path root = trash_root(project_root);
  if (!directory_exists(root)) return Listed::Ok(entries);
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; it != end; it.increment(error)) {
    if (error) break;
    fs::path entry_dir = it->path();
    std::error_code ignored;
    if (!fs::is_directory(entry_dir, ignored) || !fs::is_regular_file(entry_dir / "meta.json", ignored)) {
      continue;
    }
    Result<SortedJson> meta = read_meta(entry_dir);
    if (!meta.ok()) return Listed::Error(meta.error());
    TrashEntry entry;
    std::string name = entry_dir.filename().string();
    entry.id = is_valid_utf8(name) ? name : std::string();
    const SortedJson& json = meta.value();
    if (json.is_object() && json.contains("originalPath") && json["originalPath"].is_string()) {
      entry.original_path = json["originalPath"].get<std::string>();
    }
    entry.deleted_at_ms = deleted_at_of(json);
    entries.push_back(std::move(entry));
  }
  if (error) return Listed::Error(os_error_text(error));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.deleted_at_ms > b.deleted_at_ms; });
  return Listed::Ok(entries);
}

Status restore_from_trash(std::string_view project_root, std::string_view trash_id) {
  Result<fs::path> entry_dir = safe_trash_entry_dir(project_root, trash_id);
  if (!entry_dir.ok()) return entry_dir.status();
  if (!directory_exists(entry_dir.value())) return Status::Error("Trash entry not found.");
  Result<SortedJson> meta = read_meta(entry_dir.value());
  if (!meta.ok()) return meta.status();
  const SortedJson& json = meta.value();
  if (!json.is_object() || !json.contains("originalPath") || !json["originalPath"].is_string()) {
    return Status::Error("Bad trash metadata.");
  }
  Result<fs::path> destination =
      safe_content_file_path(project_root, json["originalPath"].get<std::string>());
  if (!destination.ok()) return destination.status();
  if (anything_at(destination.value())) {
    return Status::Error("A file already exists at the original path. Rename or remove it first.");
  }
  std::error_code error;
  fs::create_directories(destination.value().parent_path(), error);
  if (error) return Status::Error(os_error_text(error));
  fs::rename(entry_dir.value() / "content.md", destination.value(), error);
  if (error) return Status::Error(os_error_text(error));
  return remove_tree(entry_dir.value());
}

Status purge_trash(std::string_view project_root, const std::optional<std::string>& trash_id) {
  if (!trash_id) return empty_folder(trash_root(project_root));
  Result<fs::path> entry_dir = safe_trash_entry_dir(project_root, *trash_id);
  if (!entry_dir.ok()) return entry_dir.status();
  return directory_exists(entry_dir.value()) ? remove_tree(entry_dir.value()) : Status::Ok();
}

void sweep_expired_trash(std::string_view project_root, int64_t now) {
  int64_t cutoff = now - kTrashKeptMs;
  fs::path root = trash_root(project_root);
  if (!directory_exists(root)) return;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    fs::path entry_dir = it->path();
    if (!directory_exists(entry_dir)) continue;
    Result<SortedJson> meta = read_meta(entry_dir);
    if (!meta.ok() || !meta.value().is_object()) continue;
    auto deleted_at = meta.value().find("deletedAtMs");
    if (deleted_at == meta.value().end() || !is_int64(*deleted_at)) continue;
    if (deleted_at->get<int64_t>() < cutoff) remove_tree(entry_dir);  // failures ignored
  }
}

}  // namespace tessaline
