// File reads and writes that report failures in the operating system's words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The message of a file that is not valid UTF-8 text.
extern const char kNotUtf8Message[];

// The file's bytes, or the operating system's error text.
Result<std::string> read_file(const std::filesystem::path& path);

// Reads the file into buffer, reusing its memory (for loops over many files).
Status read_file_into(const std::filesystem::path& path, std::string* buffer);

// Reads what is left of an open file into buffer; the caller closes fd.
Status read_fd_into(int fd, std::string* buffer);

// The file's text; fails with kNotUtf8Message when it is not valid UTF-8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// Creates or truncates the file and writes data to it (a plain overwrite, not atomic).
Status write_file(const std::filesystem::path& path, std::string_view data);

// The temporary file of an atomic write: the extension replaced by tmp.__tessaline_write__
// (post.md and post.mdx share post.tmp.__tessaline_write__).
std::filesystem::path atomic_write_temp_path(const std::filesystem::path& path);

// Replaces the file in one step: creates missing parent folders, writes the temporary file,
// flushes it to the storage device, renames it onto path and flushes the folder, so a
// finished write survives a power cut. On failure the temporary file is left behind (the
// next write reuses it) and the target is untouched.
Status write_atomic(const std::filesystem::path& path, std::string_view data);

// write_atomic for a file whose stamp tells changes apart: answers the new modification
// stamp, and renames only once the clock has passed it, so any later change to the file,
// however soon, carries a different stamp.
Result<int64_t> write_atomic_stamped(const std::filesystem::path& path, std::string_view data);

// Checks that never throw; links are followed unless said otherwise.
bool directory_exists(const std::filesystem::path& path);
bool regular_file_exists(const std::filesystem::path& path);
// Whether anything is at path, links not followed (a dangling link counts).
bool anything_at(const std::filesystem::path& path);

// Removes the file or folder with everything in it.
Status remove_tree(const std::filesystem::path& path);

// Empties an existing folder by removing it and creating it again; a missing folder is left
// missing.
Status empty_folder(const std::filesystem::path& folder);

// The file's modification time in whole milliseconds since the epoch (0 before it).
Result<int64_t> file_mtime_ms(const std::filesystem::path& path);

// The file's text with a stamp that tells later changes apart: the stamp is taken first and
// the text read once the clock has passed it, so a change after the read always carries a
// different stamp (a change during the read may make the stamp stale, which errs towards a
// conflict, never towards a silent overwrite). No stamp when it cannot be read.
struct StampedText {
  std::string text;
  std::optional<int64_t> mtime_ms;
};
Result<StampedText> read_utf8_file_stamped(const std::filesystem::path& path);

}  // namespace tessaline
