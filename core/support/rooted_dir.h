// Rooted file access: a folder is opened once, and every later lookup, open, create, rename
// and removal is made relative to that open folder, one piece at a time. Whatever names or
// links a project holds, nothing resolved through a RootedDir leads outside it: a name is
// never re-read as text by the system, a link is followed only when its target stays inside,
// and "..", absolute links and control characters cannot steer the walk.
//
// A project may come from a stranger (links anywhere, FIFOs, names with control bytes), so
// nothing in it is opened by path text. The walk enters a folder on the way through
// openat(O_PATH | O_DIRECTORY | O_NOFOLLOW), which no link passes; a piece that cannot be
// entered so, and the last piece, it looks at without following (fstatat with
// AT_SYMLINK_NOFOLLOW). It takes ".." back along the folders already entered (never above the root), and
// resolves a followed link the same way from the folder that holds it. Every operation on a
// location takes the folder and the name and never follows a link at that name (O_NOFOLLOW,
// unlinkat, renameat, renameat2 with RENAME_NOREPLACE where nothing may be replaced). A link
// as the last piece of a path whose links are refused is only a name: removed, replaced or
// counted as taken, never followed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"
#include "core/support/unique_fd.h"

namespace tessaline {

// The one answer to a name or path holding a control character (U+0000-U+001F, U+007F):
// "Names and paths cannot contain control characters.", given before anything is touched.
extern const char kControlCharacterMessage[];

// True when text holds a control character (NUL, line breaks, tabs, escape, DEL...).
bool has_control_characters(std::string_view text);

// "Refused: "<path>" goes through a symbolic link."
std::string link_refused_message(std::string_view path);

// Walks (listing, search, trash) and removals go no deeper than this many folders: a crafted
// tree of thousands of nested folders must not exhaust the stack or the descriptors. Walks
// skip folders that cannot be read.
constexpr int kMaxFolderDepth = 256;

enum class Links {
  kFollowInside,  // links are followed while what they name lies inside the root
  kRefuse,        // a link anywhere on the path refuses the whole path
};

// Where a path leads below a root: the real folder that holds (or will hold) its last piece,
// and that piece's name. Folders on the way that do not exist yet are in missing, outermost
// first; the last piece then belongs in the last of them.
struct Location {
  UniqueFd folder;                   // a real folder, never a link (opened with O_PATH)
  std::vector<std::string> missing;  // folders still to create, outermost first
  std::string name;                  // the last piece; empty when the path is the root itself
  std::string path;                  // below the root, links replaced by their targets
  bool found = false;                // whether the last piece exists (as anything)

  // The last piece as the *at calls take it: "." when the path is the root itself.
  const char* at() const { return name.empty() ? "." : name.c_str(); }
};

// Why a lookup failed, for callers that word the failure their own way.
struct LocateFailure {
  enum Kind { kNone, kControlCharacter, kEscape, kLink, kSystem } kind = kNone;
  int code = 0;  // the system's error number, for kSystem
};

// What lies at folder/name, a link not followed; none when nothing does.
std::optional<struct stat> stat_at(int folder, const char* name);

// What lies at a located place; none when its last piece does not exist.
std::optional<struct stat> stat_location(const Location& place);

class RootedDir {
 public:
  RootedDir() = default;  // opens nothing; Result needs it

  // Opens an existing folder. Links in its own path are followed: whoever named it chose it.
  // Fails with kControlCharacterMessage or the system's text.
  static Result<RootedDir> open(const std::filesystem::path& folder);

  // The folder's canonical path when it was opened: for messages and for child processes only,
  // never for opening files.
  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  // What a path or link leading outside answers: "Path escapes project folder." unless set.
  void set_escape_message(std::string message) { escape_message_ = std::move(message); }

  // Resolves relative ("/" between pieces) piece by piece. Failures: the escape message,
  // link_refused_message, kControlCharacterMessage, or "Could not resolve path: <system text>"
  // (a dangling link on the way, a file where a folder should be, a loop of links, more than
  // kMaxFolderDepth pieces); why, when given, says which, so a caller that words a failure its
  // own way never matches message text. An absolute link target counts only when it names a
  // place inside the root.
  Result<Location> locate(std::string_view relative, Links links, LocateFailure* why = nullptr) const;

  // Opens something that exists below the root with flags (O_NOFOLLOW is added; O_CREAT is
  // not for this). Failures: as locate's, but the system's text alone for a failed open. With
  // links refused it is one openat2 call (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS |
  // RESOLVE_NO_MAGICLINKS); where the kernel answers ENOSYS, or refuses with ELOOP or EXDEV
  // (to name the piece), the walk does the same.
  Result<UniqueFd> open_below(std::string_view relative, int flags, Links links) const;

  // The folder at relative, as a root of its own; none when nothing is there. Something that
  // is there but no folder (a link refused, a file) fails. A plain path with no link on it
  // opens in one call (open_plain_dir), any other through locate; why, when given, says why
  // that lookup failed, and stays kNone when the failure is that what is there is no folder.
  Result<std::optional<RootedDir>> open_existing_dir(std::string_view relative, Links links,
                                                     LocateFailure* why = nullptr) const;

  // The folder at relative, opened in one call when the path is plain (no empty, "." or ".."
  // piece) and no link lies on it; none otherwise.
  std::optional<RootedDir> open_plain_dir(std::string_view relative) const;

  // A folder already located, as a root of its own; path is its canonical text.
  static Result<RootedDir> from_location(const Location& place, const std::filesystem::path& path);

 private:
  RootedDir(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::filesystem::path path_;
  std::string escape_message_ = "Path escapes project folder.";
};

// Creates the folders a location still lacks, one at a time and never through a link, and
// moves place.folder down to the last of them.
Status create_missing_folders(Location& place);

// For tests: false makes every open take the piece-by-piece walk that runs where the kernel
// has no openat2 (it answers ENOSYS), so both ways are checked on one machine.
void use_openat2(bool enabled);

}  // namespace tessaline
