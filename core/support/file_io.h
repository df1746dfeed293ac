// File reads and writes that report failures in the operating system's words. The *_at forms
// work on a name inside an open folder and never follow a link at that name; the path forms
// are for the application's own files (settings, log, markers), outside any project.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <string_view>
#include <vector>

#include "core/support/result.h"
#include "core/support/unique_fd.h"

namespace tessaline {

// "File is not valid UTF-8 text.": the answer wherever a file is read as text.
extern const char kNotUtf8Message[];
// "Not a regular file.": a FIFO, socket or device where a file's bytes were expected (reads
// answer a folder with the system's "Is a directory (os error 21)").
extern const char kNotRegularFileMessage[];

// Opens folder/name for reading when it is a regular file: non-blocking, so a FIFO never
// stalls the open, and checked on the open descriptor (into info, when given). A link at name
// fails (ELOOP).
Result<UniqueFd> open_regular_at(int folder, const std::string& name, struct stat* info = nullptr);

// Fails unless fd is a regular file: "Is a directory (os error 21)" for a folder, else
// kNotRegularFileMessage. Its status goes into info when given.
Status check_regular(int fd, struct stat* info = nullptr);

// Reads what is left of an open file into buffer, reusing its memory; the caller closes fd.
// size, when the caller has just taken it, spares a stat (the read still goes to the end).
Status read_fd_into(int fd, std::string* buffer, std::optional<uint64_t> size = std::nullopt);

// Appends up to count bytes of what is left of an open file to buffer, fewer only at its end;
// answers how many.
Result<size_t> read_fd_some(int fd, std::string* buffer, size_t count);

// The text of folder/name (a regular file); kNotUtf8Message when it is not UTF-8.
Result<std::string> read_utf8_at(int folder, const std::string& name);

// read_utf8_at, the file kept open (for linking exactly what was read).
struct OpenText {
  UniqueFd file;
  std::string text;
};
Result<OpenText> read_utf8_open_at(int folder, const std::string& name);

// The bytes of folder/name (a regular file) when it holds at most max_bytes, else too_large
// (the size is taken on the open descriptor).
Result<std::string> read_at_most(int folder, const std::string& name, uint64_t max_bytes,
                                 const std::string& too_large);

// Replaces folder/name in one step: a new temporary file beside it (created, never opened
// through what lies at its name: a stale one from a crash is removed first), its data flushed
// to the device, renamed onto name, the folder flushed so a finished save survives a power cut
// (best effort: file systems that cannot sync folders are ignored). The temporary file is
// created with O_CREAT | O_EXCL | O_NOFOLLOW; whatever lies at its name, a stale file or a
// planted link, is unlinked as itself, never opened. On failure the temporary file is removed
// and the target is untouched.
Status write_atomic_at(int folder, const std::string& name, std::string_view data);

// A replacement of folder/name written to its temporary file but not yet flushed or in place,
// so several can be flushed together: one journal commit instead of one each.
struct StagedWrite {
  int folder = -1;    // borrowed: stays open until the write is placed or dropped
  std::string name;
  std::string temp;
  UniqueFd file;
};

// write_atomic_at in three steps: stage (temporary file created and filled), flush (fsync,
// alone or with others through sync_together), place (renamed onto name; the folder still
// to be flushed). A staged write that is not placed removes its temporary file when dropped
// through drop_staged_write.
Result<StagedWrite> stage_atomic_write(int folder, const std::string& name, std::string_view data);
// stage_atomic_write with a spare file instead of a new one: spare (in spare_folder, on the
// same file system) moved to the temporary name and overwritten, when on its open descriptor
// it is a regular file of this user with no other name (so the write reaches nothing else);
// it gets the permissions a new file would (0666 less the umask, read once from
// /proc/self/status), is overwritten and stamped now. It moves with RENAME_NOREPLACE, and
// whatever took its name between the check and the move goes back. No file is created and
// none removed, which on some file systems costs more than the write itself. None when it
// could not serve; the spare's name is then removed as itself (a folder there stays).
std::optional<StagedWrite> stage_atomic_write_from_spare(int folder, const std::string& name, std::string_view data,
                                                         int spare_folder, const std::string& spare);
Status place_staged_write(StagedWrite& staged);
void drop_staged_write(StagedWrite& staged);

// Runs the tasks at once, the first on the caller's thread and each other on a thread of a
// pool started once (a thread started per flush would cost a tenth of a save); a task no
// thread has started when the caller's own is done runs on the caller's thread. Returns when
// all are done.
void run_together(const std::vector<std::function<void()>>& tasks);

// fsync of every descriptor at once, so the file system can commit them together (the
// journal commits concurrent flushes in one go), with meanwhile (when given) run beside them;
// answers the first failure.
Status sync_together(const std::vector<int>& fds, std::function<void()> meanwhile = nullptr);

// The modification stamp of an open file, as epoch_ms.
Result<int64_t> stamp_of(int fd);

// Creates folder/name, which must not exist (nothing is replaced, no link followed), with data
// and mode (less the process's umask).
Status write_new_file_at(int folder, const std::string& name, std::string_view data,
                         mode_t mode = 0666);
// write_new_file_at, the file left open for the caller to flush.
Result<UniqueFd> write_new_file_open_at(int folder, const std::string& name, std::string_view data,
                                        mode_t mode = 0666);

// The temporary name of an atomic write: the extension replaced by tmp.__tessaline_write__
// (post.md and post.mdx share post.tmp.__tessaline_write__).
std::string atomic_write_temp_name(const std::string& name);

// Removes folder/name with everything below it, never following a link: a link is removed
// as itself.
Status remove_tree_at(int folder, const std::string& name);

// Removes everything inside the open folder, never following a link.
Status remove_folder_contents(int folder);

// One item of a folder, with the type its listing gives (DT_REG, DT_DIR, DT_LNK...), looked
// up without following when the file system leaves it unknown.
struct FolderItem {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// The items of an open folder, sorted by name bytes.
Result<std::vector<FolderItem>> list_folder(int folder);

// Path forms, links followed.
Result<std::string> read_file(const std::filesystem::path& path);
Result<std::string> read_utf8_file(const std::filesystem::path& path);
// Creates or truncates the file and writes data to it (a plain overwrite, not atomic).
Status write_file(const std::filesystem::path& path, std::string_view data);
// write_atomic_at in the file's folder, creating missing parent folders first.
Status write_atomic(const std::filesystem::path& path, std::string_view data);

// Checks that never throw; links are followed.
bool directory_exists(const std::filesystem::path& path);
bool regular_file_exists(const std::filesystem::path& path);
// Whether anything is at path, links not followed (a dangling link counts).
bool anything_at(const std::filesystem::path& path);

}  // namespace tessaline
