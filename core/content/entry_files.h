// Entry files: read and split, save with conflict detection and history, create, rename,
// delete into the trash.
//
// A save is two rounds of flushes, as a bare durable write is. Round one: the entry's new file,
// the history's index and, when the version was linked or the index rewritten in place, the
// history folder. Then the index is listed (renamed into place, unless rewritten already) and
// the new file renamed over the entry's name. Round two: the entry's folder (and the history
// folder when the index was renamed), while the versions the index no longer lists are
// removed. The version costs no write: it is the entry's old file, linked into the history
// before the new file takes the name; a file with a second name (a hard link elsewhere), or
// one the link fails for, is copied instead. Past 20 versions, when the index was rewritten in
// place, the entry's new file is made of the version the index stops listing, so a save in
// steady state creates no file and removes none: on ext4 without a journal both cost more
// than the write (creating a file scans past every inode freed in the last minute, removing
// one discards its blocks synchronously). After a power cut in round one, the oldest version
// (the one the save drops) may hold part of the new text. Measured by content_bench against
// write, fsync, rename and folder fsync of the same bytes.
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

// The entry's parts and the stamp they stand for. The stamp is taken from the open file, the
// clock waited past it (a file not changed in the last tick never waits), then the text read,
// so a change after the read always carries another stamp. A stamp a save recorded for other
// text (a program wrote within the tick after our save) gets the file restamped (futimens, its
// text untouched) and the new stamp recorded. Fails with kNotUtf8Message for text that is not
// UTF-8, kNotRegularFileMessage for a FIFO, socket or device.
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
// only (16 KB, doubling up to 256 KB, until whole lines tell it), with read_content_file's
// messages for an entry that cannot be read. Only the lines read must be UTF-8, so a file whose
// bad bytes lie beyond them still answers. Nothing but the stamp is read when it equals
// known_mtime_ms. An entry whose stamp a save recorded with its text is read whole, as
// read_content_file reads it (it may be restamped), so a change within the tick of a save is
// never answered as unchanged. Safe to call from several threads at once.
Result<EntryFrontmatter> read_entry_frontmatter(const ContentRoots& content, std::string_view relative_path,
                                                std::optional<int64_t> known_mtime_ms);

// Saves an entry (.md or .mdx only). With expected_mtime_ms, a file whose stamp differs, or
// whose equal stamp was recorded for other text, is not written: the result carries the
// conflict and the disk text instead. The old text becomes a history version (a failed
// snapshot is logged as "history snapshot: ..." and the save goes on); the new text keeps the
// file's line endings and final-newline state. The new stamp is handed out at once and
// recorded in stamp_records().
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

// Never replaces anything at the new name (renameat2 with RENAME_NOREPLACE).
Status rename_content_file(std::string_view project_root, std::string_view from_path,
                           std::string_view to_path);

Result<TrashEntry> delete_content_file(std::string_view project_root,
                                       std::string_view relative_path);

}  // namespace tessaline
