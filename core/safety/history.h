// File history: the text an overwrite is about to replace, kept in .tessaline/history/<key>/,
// at most the 20 newest versions per entry.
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

// A snapshot written but not yet flushed or listed, so a save can flush it together with its
// own file: the version file is written, the index that lists it is staged beside the old one.
struct StagedSnapshot {
  UniqueFd folder;                   // the entry's history folder
  UniqueFd version;                  // the new version file
  std::string version_name;
  StagedWrite index;                 // the new index, in its temporary file
  std::vector<std::string> expired;  // version files the new index no longer lists
  bool linked = false;               // the version is the entry's old file, linked
};

// Stages content as the newest version of the entry (the rules of append_history_snapshot).
// With source_file, an open descriptor of the entry's file that holds exactly content, the
// version is that file itself, linked into the history rather than copied, when it has no
// other name: the save then renames its new file over the entry's name and the old one lives
// on as the version, with no byte written twice. version stays closed then: only the history
// folder needs flushing, before the entry's name moves to the new file.
Result<StagedSnapshot> stage_history_snapshot(const RootedDir& project, std::string_view relative_path,
                                              std::string_view content, int source_file = -1,
                                              int64_t now = now_ms());
// Once its files are flushed: puts the index in place and removes the versions it dropped.
// The folder still needs a flush for the new names to survive a power cut.
Status finish_history_snapshot(StagedSnapshot& snapshot);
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
