// Entry files: read and split, save with conflict detection and history, create, rename,
// delete into the trash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/project/content_roots.h"
#include "core/safety/trash.h"
#include "core/support/file_io.h"
#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

struct MarkdownParts {
  std::string frontmatter;  // the lines between the fences, joined with \n
  std::string body;         // the lines after the closing fence, joined with \n
  std::optional<int64_t> mtime_ms;
};

struct SaveResult {
  bool ok = false;
  std::optional<int64_t> mtime_ms;  // the new stamp; none on a conflict
  bool conflict = false;
  std::optional<std::string> their_content;  // the disk text, on a conflict only
};

// Splits a file's text at its --- fences. Without a frontmatter block the body is the whole
// text, leading white space included.
MarkdownParts split_frontmatter(std::string_view text);

// The frontmatter split_frontmatter finds in a whole file, told from its first bytes: head is
// the file's start (only its whole lines count) unless whole_file. None when those lines end
// before it can be told (white space only, or no closing fence yet).
std::optional<std::string> frontmatter_of_head(std::string_view head, bool whole_file);

// The line ending a text mostly uses: "\r\n" when it has more CRLF pairs than bare LFs, else
// "\n" (ties and texts without line breaks too).
std::string_view line_ending_of(std::string_view text);

// The new text in the old file's line endings (CRLF when it has more CRLF than bare LF) and
// with its final-newline state (none for an empty file).
std::string adapt_line_endings(std::string_view old_text, std::string_view new_text);

Result<MarkdownParts> read_content_file(std::string_view project_root,
                                        std::string_view relative_path);

// One entry's frontmatter and the stamp it stands for (the stamp read_content_file answers);
// no frontmatter when the stamp equals the one the caller knows.
struct EntryFrontmatter {
  std::optional<std::string> frontmatter;
  int64_t mtime_ms = 0;
};

// "The frontmatter is too long to read.": no closing fence within the first 256 KB.
extern const char kFrontmatterTooLongMessage[];

// The frontmatter of an entry below the open content root, read from the file's first bytes
// only, with read_content_file's messages for an entry that cannot be read. Safe to call from
// several threads at once.
Result<EntryFrontmatter> read_entry_frontmatter(const ContentRoots& content, std::string_view relative_path,
                                                std::optional<int64_t> known_mtime_ms);

// Saves an entry. With expected_mtime_ms, a file whose stamp differs is not written: the
// result carries the conflict and the disk text instead.
Result<SaveResult> write_content_file(std::string_view project_root,
                                      std::string_view relative_path, std::string_view content,
                                      std::optional<int64_t> expected_mtime_ms);

// What write_entry_text did: the new file's stamp, and why the history snapshot failed when it
// did (the write goes on without it; the caller logs it).
struct WrittenEntry {
  int64_t stamp = 0;
  std::string snapshot_failure;
};

// Replaces the entry at place (its folders created when missing) with new_text. With old (the
// entry's file, open, and the text read from it), keeps that text as the newest version in the
// entry's history; the version, the history's index and the entry's new file are flushed
// together.
Result<WrittenEntry> write_entry_text(const RootedDir& project, Location& place, std::string_view relative_path,
                                      const OpenText* old, std::string_view new_text);

Status create_content_file(std::string_view project_root, std::string_view relative_path,
                           std::string_view content);

Status rename_content_file(std::string_view project_root, std::string_view from_path,
                           std::string_view to_path);

Result<TrashEntry> delete_content_file(std::string_view project_root,
                                       std::string_view relative_path);

}  // namespace tessaline
