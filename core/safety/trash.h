// The project trash: every deletion moves the item into .tessaline/trash/<id>/content.md with
// a meta.json beside it; entries older than 30 days go at the next session start.
//
// The entry folder is <deletedAtMs>_<sha256 of the original path>; content.md is the moved
// file or folder, meta.json holds deletedAtMs and originalPath (metadata text, written in one
// step). A trash folder that is a link is refused by every trash command: a planted one could
// otherwise "restore" files from anywhere into the project. Only real folders with a regular
// meta.json are entries, and purging never follows a link. The clock reading is an argument,
// defaulting to now_ms(), so tests are exact.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/clock.h"
#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

constexpr int64_t kTrashKeptMs = 30LL * 86400000;

struct TrashEntry {
  std::string id;             // <deletedAtMs>_<hash_rel_path(originalPath)>
  std::string original_path;  // the entry path <collection>/<rest>, or a collection name
  int64_t deleted_at_ms = 0;
};

// Moves the item (a file or a folder located below the project; the caller has checked that
// it exists) into a new trash entry that records original_path. Two deletions of one path in
// one millisecond get consecutive timestamps, so neither replaces the other. now is the clock
// reading to use (tests pass their own). A .tessaline or trash folder that is a link is refused.
Result<TrashEntry> move_path_to_trash(const RootedDir& project, const Location& item,
                                      std::string_view original_path, int64_t now = now_ms());

// Every entry with metadata, most recently deleted first.
Result<std::vector<TrashEntry>> list_trash(std::string_view project_root);

// Moves the item back to its original place (through safe_content_file_path, so a configured
// collection's folder too) and removes the entry. Never replaces anything: an item at the
// original path answers "A file already exists at the original path. Rename or remove it
// first.", and the move is renameat2 with RENAME_NOREPLACE.
Status restore_from_trash(std::string_view project_root, std::string_view trash_id);

// Removes one entry, or with no id the whole trash.
Status purge_trash(std::string_view project_root, const std::optional<std::string>& trash_id);

// Removes the entries deleted more than 30 days before now. Reports nothing.
void sweep_expired_trash(const RootedDir& project, int64_t now);

}  // namespace tessaline
