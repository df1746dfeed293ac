// File history: the text an overwrite is about to replace, kept in .tessaline/history/<key>/,
// at most the 20 newest versions per entry.
//
// An entry's history is .tessaline/history/<sha256 of the relative path as received>/ with
// <timestamp>.md per version and index.json ({"versions": [{"size", "timestamp"}]}, written
// as metadata text from SortedJson). Records the core does not know are carried over. Version
// files are created new (O_EXCL) or linked to a name that did not exist, never written through
// what lies at their name; expired ones are removed (or become a save's new file) only after
// the new index is written. An index rewritten in place is one pwrite of no fewer bytes than
// it holds, within one page (a write the process cannot be killed in the middle of), to a
// regular file with no other name; otherwise it is replaced through a temporary file and a
// rename. A .tessaline, history or entry-history folder that is a link refuses the snapshot
// (a save goes on and logs it) and is the answer of list_file_history and read_file_history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

constexpr size_t kHistoryVersionsKept = 20;

struct HistoryVersion {
  int64_t timestamp = 0;  // ms since the epoch; also names the version file <timestamp>.md
  uint64_t size = 0;      // bytes
};

// The lowercase hexadecimal SHA-256 of the relative path exactly as given (no trimming or
// normalising: two spellings of one file have two histories).
std::string hash_rel_path(std::string_view relative_path);

// Records content as the newest version of the entry. Two snapshots in one millisecond get
// consecutive timestamps, so every version keeps its own file. A .tessaline, history or entry
// history folder that is a link is refused; an index that is not a regular file is replaced.
// now is the clock reading to use (tests pass their own).
Status append_history_snapshot(const RootedDir& project, std::string_view relative_path,
                               std::string_view content, int64_t now = now_ms());

// A snapshot written but not yet listed, so a save can flush it together with its own file.
// A save is two rounds of flushes: before_placing_files (the version's data or name, the new
// index's temporary file) with the entry's new file, then finish_history_snapshot and the
// entry's rename, then after_placing_files with the entry's folder.
struct StagedSnapshot {
  UniqueFd folder;                   // the entry's history folder (O_PATH)
  UniqueFd folder_for_sync;          // the same folder, open for fsync
  UniqueFd version;                  // the new version file, when copied
  std::string version_name;
  bool linked = false;               // the version is the entry's old file, linked
  // The new index: rewritten in place when staged (index_in_place open) when that is one
  // write that cannot leave a shorter or mixed file, else a staged replacement.
  UniqueFd index_in_place;
  StagedWrite index;
  std::vector<std::string> expired;  // version files the new index no longer lists
};

// Stages content as the newest version of the entry (the rules of append_history_snapshot).
// With source_file, an open descriptor of the entry's file that holds exactly content, the
// version is that file itself, linked into the history rather than copied, when it has no
// other name: the save then renames its new file over the entry's name and the old one lives
// on as the version, with no byte written twice.
Result<StagedSnapshot> stage_history_snapshot(const RootedDir& project, std::string_view relative_path,
                                              std::string_view content, int source_file = -1,
                                              int64_t now = now_ms());
// What must reach the disk before the entry's name moves on.
std::vector<int> before_placing_files(const StagedSnapshot& snapshot);
// Lists the version: the staged index renamed into place (one rewritten in place already is).
Status finish_history_snapshot(StagedSnapshot& snapshot);
// What must reach the disk for the listing to last.
std::vector<int> after_placing_files(const StagedSnapshot& snapshot);
// One version the new index no longer lists, taken off those remove_expired_versions removes,
// for the save to make its new file of; none unless the new index is written already (until
// then the old one lists it).
std::optional<std::string> take_expired_version(StagedSnapshot& snapshot);
// Removes the versions the new index no longer lists (after it lasts; errors ignored).
void remove_expired_versions(StagedSnapshot& snapshot);
// Removes what a snapshot that will not be finished has written.
void drop_history_snapshot(StagedSnapshot& snapshot);

// The entry's versions, newest first; empty when it has no history.
Result<std::vector<HistoryVersion>> list_file_history(std::string_view project_root,
                                                      std::string_view relative_path);

// The text of one version.
Result<std::string> read_file_history(std::string_view project_root,
                                      std::string_view relative_path, int64_t timestamp);

// Removes one entry's history, or with no path the whole project's.
Status clear_file_history(std::string_view project_root,
                          const std::optional<std::string>& relative_path);

}  // namespace tessaline
