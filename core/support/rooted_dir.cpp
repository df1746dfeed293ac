#include "core/support/rooted_dir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

const char kControlCharacterMessage[] = "Names and paths cannot contain control characters.";

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

std::atomic<bool> openat2_enabled{true};

// Why a walk stopped.
struct WalkFailure {
  LocateFailure why;
  std::string path;  // the path up to the link, for kLink
};

// The message of a failed walk; a system error is worded "<system_prefix><system text>".
std::string walk_message(const WalkFailure& failure, const std::string& escape_message,
                         const char* system_prefix) {
  switch (failure.why.kind) {
    case LocateFailure::kEscape:
      return escape_message;
    case LocateFailure::kLink:
      return link_refused_message(failure.path);
    case LocateFailure::kControlCharacter:
      return kControlCharacterMessage;
    case LocateFailure::kNone:
    case LocateFailure::kSystem:
      break;
  }
  return system_prefix + os_error_text(failure.why.code);
}

// Opens folder/name as a folder, never through a link: a link there is refused by name.
Result<UniqueFd> open_folder_at(int folder, const char* name, const std::string& shown) {
  UniqueFd fd(::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid()) return Result<UniqueFd>::Ok(std::move(fd));
  int error = errno;
  std::optional<struct stat> info = stat_at(folder, name);
  if (info && S_ISLNK(info->st_mode)) return Result<UniqueFd>::Error(link_refused_message(shown));
  return Result<UniqueFd>::Error(os_error_text(error));
}

// A piece still to resolve, and whether it came from a link's target (a missing piece there
// is a dangling link, not a folder to create).
struct Piece {
  std::string name;
  bool from_link;
};

// Pushes the pieces of text so that the first is resolved next.
void push_pieces(std::string_view text, bool from_link, std::vector<Piece>& todo) {
  std::vector<Piece> pieces;
  while (!text.empty()) {
    size_t slash = text.find('/');
    std::string_view piece = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    if (!piece.empty() && piece != ".") pieces.push_back({std::string(piece), from_link});
  }
  todo.insert(todo.end(), pieces.rbegin(), pieces.rend());
}

std::string join(const std::vector<std::string>& pieces, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '/';
    joined += pieces[i];
  }
  return joined;
}

Result<std::string> read_link_at(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length < 0) return Result<std::string>::Error(os_error_text(errno));
  target.resize(static_cast<size_t>(length));
  return Result<std::string>::Ok(std::move(target));
}

// The walk behind locate: a folder on the way is entered through a descriptor opened with
// O_NOFOLLOW, any other piece is looked at without following it, ".." steps back along the folders already
// entered (never above the root), and a link's target is resolved the same way from the folder
// that holds it. An absolute target counts only when it names a place inside the root.
class Walk {
 public:
  Walk(int root, const fs::path& root_path, Links links)
      : root_(root), root_path_(root_path), links_(links) {}

  bool run(std::string_view relative, Location* place, WalkFailure* failure) {
    std::vector<Piece> todo;
    push_pieces(relative, false, todo);
    if (todo.size() > static_cast<size_t>(kMaxFolderDepth)) return fail(failure, LocateFailure::kSystem, ENAMETOOLONG);
    int hops = 0;
    while (!todo.empty()) {
      Piece piece = std::move(todo.back());
      todo.pop_back();
      if (piece.name == "..") {
        if (chain_.empty()) return fail(failure, LocateFailure::kEscape);
        chain_.pop_back();
        names_.pop_back();
        continue;
      }
      // A folder on the way is entered in one call; what cannot be (a link, a file, nothing)
      // is looked at below.
      if (!todo.empty() && enter(piece.name)) continue;
      struct stat info;
      if (::fstatat(here(), piece.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || piece.from_link) return fail(failure, LocateFailure::kSystem, errno);
        return finish_missing(std::move(piece), todo, place, failure);
      }
      // Without following, a link as the last piece is a name like any other: the operations
      // on a located place never follow it (an unlink removes the link, a rename replaces it).
      if (S_ISLNK(info.st_mode) && !(links_ == Links::kRefuse && todo.empty())) {
        if (links_ == Links::kRefuse) {
          failure->path = joined_with(piece.name);
          return fail(failure, LocateFailure::kLink);
        }
        if (++hops > kMaxLinkHops) return fail(failure, LocateFailure::kSystem, ELOOP);
        Result<std::string> target = read_link_at(here(), piece.name);
        if (!target.ok()) return fail(failure, LocateFailure::kSystem, errno);
        if (!enter_link_target(target.value(), todo)) return fail(failure, LocateFailure::kEscape);
        continue;
      }
      if (todo.empty()) {
        place->folder = take_here();
        if (!place->folder.valid()) return fail(failure, LocateFailure::kSystem, errno);
        place->path = joined_with(piece.name);
        place->name = std::move(piece.name);
        place->found = true;
        return true;
      }
      if (!S_ISDIR(info.st_mode)) return fail(failure, LocateFailure::kSystem, ENOTDIR);
      if (!enter(piece.name)) return fail(failure, LocateFailure::kSystem, errno);
    }
    // Nothing left to resolve: the path names the root itself.
    place->path = join(names_, names_.size());
    place->folder = take_here();
    if (!place->folder.valid()) return fail(failure, LocateFailure::kSystem, errno);
    place->found = true;
    return true;
  }

 private:
  int here() const { return chain_.empty() ? root_ : chain_.back().get(); }

  // Steps into the folder name, never through a link (O_NOFOLLOW with O_DIRECTORY fails on
  // one); false with errno set when it is no folder or cannot be opened.
  bool enter(std::string& name) {
    if (chain_.size() >= static_cast<size_t>(kMaxFolderDepth)) {
      errno = ENAMETOOLONG;
      return false;
    }
    UniqueFd next(::openat(here(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return false;
    chain_.push_back(std::move(next));
    names_.push_back(std::move(name));
    return true;
  }

  // The folder reached, for the location to keep: the walk ends with it.
  UniqueFd take_here() {
    if (chain_.empty()) return UniqueFd(::fcntl(root_, F_DUPFD_CLOEXEC, 0));
    UniqueFd folder = std::move(chain_.back());
    chain_.pop_back();
    return folder;
  }

  std::string joined_with(const std::string& name) const {
    std::string path = join(names_, names_.size());
    return path.empty() ? name : path + "/" + name;
  }

  bool fail(WalkFailure* failure, LocateFailure::Kind kind, int code = 0) {
    failure->why = {kind, code};
    return false;
  }

  // A relative target continues from the link's folder; an absolute one from the root, when
  // it lies inside it (answers false when it does not).
  bool enter_link_target(std::string_view target, std::vector<Piece>& todo) {
    if (!target.empty() && target.front() == '/') {
      const std::string& root = root_path_.native();
      if (target.compare(0, root.size(), root) != 0) return false;
      std::string_view rest = target.substr(root.size());
      if (!rest.empty() && rest.front() != '/') return false;
      chain_.clear();
      names_.clear();
      target = rest;
    }
    push_pieces(target, true, todo);
    return true;
  }

  // The piece does not exist: what remains are folders to create and the last name, all plain.
  bool finish_missing(Piece piece, std::vector<Piece>& todo, Location* place, WalkFailure* failure) {
    std::vector<std::string> rest{std::move(piece.name)};
    while (!todo.empty()) {
      Piece next = std::move(todo.back());
      todo.pop_back();
      if (next.name == ".." || next.from_link) return fail(failure, LocateFailure::kSystem, ENOENT);
      rest.push_back(std::move(next.name));
    }
    std::string below = join(rest, rest.size());
    std::string path = join(names_, names_.size());
    place->folder = take_here();
    if (!place->folder.valid()) return fail(failure, LocateFailure::kSystem, errno);
    place->path = path.empty() ? below : path + "/" + below;
    place->name = std::move(rest.back());
    rest.pop_back();
    place->missing = std::move(rest);
    place->found = false;
    return true;
  }

  int root_;
  const fs::path& root_path_;
  Links links_;
  std::vector<UniqueFd> chain_;     // the folders entered below the root
  std::vector<std::string> names_;  // their names
};

// openat2 confined below root; -1 with errno set, ENOSYS where the kernel lacks it.
int open_confined(int root, const std::string& relative, int flags, Links links) {
  if (!openat2_enabled.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  if (links == Links::kRefuse) how.resolve |= RESOLVE_NO_SYMLINKS;
  for (int attempt = 0;; ++attempt) {
    long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    // EAGAIN: a rename elsewhere raced the lookup; the walk below settles it.
    if (fd >= 0 || errno != EAGAIN || attempt == 3) {
      if (fd < 0 && errno == EAGAIN) errno = ENOSYS;
      return static_cast<int>(fd);
    }
  }
}

}  // namespace

bool has_control_characters(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::string link_refused_message(std::string_view path) {
  return "Refused: " + quoted_text(path) + " goes through a symbolic link.";
}

void use_openat2(bool enabled) { openat2_enabled.store(enabled); }

Result<RootedDir> RootedDir::open(const fs::path& folder) {
  using Opened = Result<RootedDir>;
  if (has_control_characters(folder.native())) return Opened::Error(kControlCharacterMessage);
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return Opened::Error(os_error_text(errno));
  UniqueFd fd(::open(real.get(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Opened::Error(os_error_text(errno));
  return Opened::Ok(RootedDir(std::move(fd), fs::path(real.get())));
}

Result<Location> RootedDir::locate(std::string_view relative, Links links, LocateFailure* why) const {
  using Located = Result<Location>;
  Location place;
  WalkFailure failure;
  if (has_control_characters(relative)) {
    failure.why.kind = LocateFailure::kControlCharacter;
  } else if (Walk(fd(), path_, links).run(relative, &place, &failure)) {
    return Located::Ok(std::move(place));
  }
  if (why != nullptr) *why = failure.why;
  return Located::Error(walk_message(failure, escape_message_, "Could not resolve path: "));
}

Result<UniqueFd> RootedDir::open_below(std::string_view relative, int flags, Links links) const {
  using Opened = Result<UniqueFd>;
  if (has_control_characters(relative)) return Opened::Error(kControlCharacterMessage);
  std::string text(relative);
  while (!text.empty() && text.front() == '/') text.erase(0, 1);
  if (text.empty()) text = ".";
  // Links followed inside need the walk (an absolute link may still name a place inside);
  // without links, the kernel confines the lookup in one call.
  if (links == Links::kRefuse) {
    int fd = open_confined(fd_.get(), text, flags, links);
    if (fd >= 0) return Opened::Ok(UniqueFd(fd));
    // A link or an escape: the walk below names the piece that refused it.
    if (errno != ENOSYS && errno != ELOOP && errno != EXDEV) return Opened::Error(os_error_text(errno));
  }
  Location place;
  WalkFailure failure;
  if (!Walk(fd(), path_, links).run(text, &place, &failure)) {
    return Opened::Error(walk_message(failure, escape_message_, ""));
  }
  if (!place.found) return Opened::Error(os_error_text(ENOENT));
  UniqueFd fd(::openat(place.folder.get(), place.at(), flags | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    if (errno == ELOOP) return Opened::Error(link_refused_message(relative));
    return Opened::Error(os_error_text(errno));
  }
  return Opened::Ok(std::move(fd));
}

Result<std::optional<RootedDir>> RootedDir::open_existing_dir(std::string_view relative, Links links,
                                                              LocateFailure* why) const {
  using Opened = Result<std::optional<RootedDir>>;
  if (std::optional<RootedDir> plain = open_plain_dir(relative)) return Opened::Ok(std::move(plain));
  Result<Location> place = locate(relative, links, why);
  if (!place.ok()) return place.status();
  if (!place.value().found) return Opened::Ok(std::nullopt);
  Result<RootedDir> folder = from_location(place.value(), path_ / place.value().path);
  if (!folder.ok()) return folder.status();
  return Opened::Ok(std::move(folder.value()));
}

std::optional<RootedDir> RootedDir::open_plain_dir(std::string_view relative) const {
  if (relative.empty() || has_control_characters(relative)) return std::nullopt;
  for (size_t start = 0; start <= relative.size();) {
    size_t slash = std::min(relative.find('/', start), relative.size());
    std::string_view piece = relative.substr(start, slash - start);
    if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
    start = slash + 1;
  }
  const std::string text(relative);
  int fd = open_confined(fd_.get(), text, O_PATH | O_DIRECTORY, Links::kRefuse);
  if (fd < 0) return std::nullopt;
  return RootedDir(UniqueFd(fd), path_ / text);
}

Result<RootedDir> RootedDir::from_location(const Location& place, const fs::path& path) {
  // A located place may end in a link that was not followed: as a folder, it is refused.
  Result<UniqueFd> fd = open_folder_at(place.folder.get(), place.at(), place.path);
  if (!fd.ok()) return fd.status();
  return Result<RootedDir>::Ok(RootedDir(std::move(fd.value()), path));
}

std::optional<struct stat> stat_at(int folder, const char* name) {
  struct stat info;
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

std::optional<struct stat> stat_location(const Location& place) {
  return place.found ? stat_at(place.folder.get(), place.at()) : std::nullopt;
}

Status create_missing_folders(Location& place) {
  for (const std::string& name : place.missing) {
    if (::mkdirat(place.folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
      return Status::Error(os_error_text(errno));
    }
    // Opened without following: a link planted at the name meanwhile is refused here.
    Result<UniqueFd> next = open_folder_at(place.folder.get(), name.c_str(), name);
    if (!next.ok()) return next.status();
    place.folder = std::move(next.value());
  }
  place.missing.clear();
  return Status::Ok();
}

}  // namespace tessaline
