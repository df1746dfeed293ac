#include "core/content/collections.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "core/content/paths.h"
#include "core/safety/trash.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

// The folder a located place names, opened; none when it is no folder (or cannot be opened).
std::optional<UniqueFd> open_if_folder(const Location& place) {
  std::optional<struct stat> info = stat_location(place);
  if (!info || !S_ISDIR(info->st_mode)) return std::nullopt;
  UniqueFd fd(::openat(place.folder.get(), place.at(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  return fd;
}

// One collection's walk: every real folder is entered once (by device and inode), links are
// followed only where they lead inside the content root, and a folder that cannot be read is
// skipped, so one unreadable corner never hides the rest. One path buffer grows and shrinks
// with the walk, so an item costs a string only when it is listed.
class EntryWalk {
 public:
  explicit EntryWalk(const RootedDir& content) : content_(content) {}

  // Walks the folder open at fd, whose path below the content root is path (left as it was).
  void walk(int fd, std::string& path, int depth = 0) {
    if (depth > kMaxFolderDepth) return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !entered_.insert({info.st_dev, info.st_ino}).second) return;
    Result<std::vector<FolderItem>> items = list_folder(fd);
    if (!items.ok()) return;
    const size_t length = path.size();
    for (const FolderItem& item : items.value()) {
      path.resize(length);
      path += '/';
      path += item.name;
      if (item.type == DT_REG) {
        if (is_md_extension(item.name)) found_.push_back(path);
      } else if (item.type == DT_DIR) {
        UniqueFd inner(::openat(fd, item.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.valid()) walk(inner.get(), path, depth + 1);
      } else if (item.type == DT_LNK) {
        follow_link(path, depth);
      }
    }
    path.resize(length);
  }

  std::vector<std::string>& found() { return found_; }

 private:
  // A link is listed under its own path; one that leads outside, or nowhere, is skipped.
  void follow_link(std::string& path, int depth) {
    Result<Location> place = content_.locate(path, Links::kFollowInside);
    if (!place.ok()) return;
    std::optional<struct stat> info = stat_location(place.value());
    if (!info) return;
    if (S_ISREG(info->st_mode)) {
      if (is_md_extension(path)) found_.push_back(path);
    } else if (std::optional<UniqueFd> inner = open_if_folder(place.value())) {
      walk(inner->get(), path, depth + 1);
    }
  }

  const RootedDir& content_;
  std::set<FolderId> entered_;
  std::vector<std::string> found_;
};

// Names are shown as UTF-8: the rare one that is not gets U+FFFD for each bad byte.
std::string shown_as_utf8(std::string&& text) {
  return is_valid_utf8(text) ? std::move(text) : to_valid_utf8(text);
}

// The collection name of a create or delete: trimmed, one plain name.
std::optional<std::string> collection_name_of(std::string_view argument) {
  std::string name = trim_whitespace(argument);
  if (!is_plain_name(name)) return std::nullopt;
  return name;
}

Status check_collection_name(std::string_view argument) {
  if (has_control_characters(trim_whitespace(argument))) return Status::Error(kControlCharacterMessage);
  if (!collection_name_of(argument)) return Status::Error("Invalid collection name.");
  return Status::Ok();
}

}  // namespace

bool is_md_extension(std::string_view path) {
  // The extension as std::filesystem sees it: after the last dot of the last piece, unless
  // that dot starts the name (".md" has none).
  std::string_view name = path.substr(path.rfind('/') + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.size() != 2 && extension.size() != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[0]) == 'm' && lower(extension[1]) == 'd' &&
         (extension.size() == 2 || lower(extension[2]) == 'x');
}

Result<std::vector<ContentFile>> walk_md_files(const RootedDir& content, const std::string& collection) {
  using Walked = Result<std::vector<ContentFile>>;
  Result<Location> place = content.locate(collection, Links::kFollowInside);
  if (!place.ok()) return Walked::Error(place.error());
  std::optional<UniqueFd> folder = open_if_folder(place.value());
  if (!folder) return Walked::Error(os_error_text(ENOTDIR));
  EntryWalk walk(content);
  std::string path = collection;
  walk.walk(folder->get(), path);
  std::vector<ContentFile> files;
  files.reserve(walk.found().size());
  for (std::string& found : walk.found()) {
    std::string shown = shown_as_utf8(std::move(found));
    std::string name = shown.substr(shown.rfind('/') + 1);
    files.push_back({std::move(shown), std::move(name)});
  }
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return Walked::Ok(std::move(files));
}

Result<std::vector<ContentCollection>> list_content_entries(std::string_view project_root) {
  using Listed = Result<std::vector<ContentCollection>>;
  if (has_control_characters(project_root)) return Listed::Error(kControlCharacterMessage);
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Listed::Error("Project root is not a directory");
  }
  Result<RootedDir> content = canonical_content_root(project_root);
  if (!content.ok()) return Listed::Error(content.error());

  Result<std::vector<FolderItem>> items = list_folder(content.value().fd());
  if (!items.ok()) return Listed::Error(items.error());
  std::vector<ContentCollection> collections;
  for (const FolderItem& item : items.value()) {
    // Files directly in src/content are not listed; a link counts when it leads to a folder
    // inside the content root (the walk refuses any other).
    if (item.type != DT_DIR && item.type != DT_LNK) continue;
    Result<std::vector<ContentFile>> files = walk_md_files(content.value(), item.name);
    if (!files.ok()) continue;
    collections.push_back({shown_as_utf8(std::string(item.name)), std::move(files.value())});
  }
  std::stable_sort(collections.begin(), collections.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  return Listed::Ok(std::move(collections));
}

Status create_content_collection(std::string_view project_root, std::string_view collection_name) {
  Status valid = check_collection_name(collection_name);
  if (!valid.ok()) return valid;
  std::string name = *collection_name_of(collection_name);
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return Status::Error("Could not create src/content: " + project.error());
  Result<Location> place = project.value().locate("src/content", Links::kFollowInside);
  // A link out of the project, or a file on the way, is refused in the content root's words.
  if (!place.ok()) return canonical_content_root(project.value()).status();
  Status folders = create_missing_folders(place.value());
  if (!folders.ok()) return Status::Error("Could not create src/content: " + folders.message());
  if (!place.value().found && ::mkdirat(place.value().folder.get(), place.value().name.c_str(), 0777) != 0 &&
      errno != EEXIST) {
    return Status::Error("Could not create src/content: " + os_error_text(errno));
  }
  Result<RootedDir> content = canonical_content_root(project.value());
  if (!content.ok()) return content.status();
  if (stat_at(content.value().fd(), name.c_str())) {
    return Status::Error("\"" + name + "\" already exists in src/content.");
  }
  if (::mkdirat(content.value().fd(), name.c_str(), 0777) != 0) {
    return Status::Error("Could not create collection: " + os_error_text(errno));
  }
  return Status::Ok();
}

Status delete_content_collection(std::string_view project_root, std::string_view collection_name) {
  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  const RootedDir& project = folders.value().project;
  const RootedDir& content = folders.value().content;
  Status valid = check_collection_name(collection_name);
  if (!valid.ok()) return valid;
  std::string name = *collection_name_of(collection_name);
  LocateFailure why;
  Result<Location> place = content.locate(name, Links::kFollowInside, &why);
  // A link out of the content root, or back to the root itself, would move far more than a
  // collection into the trash.
  if (why.kind == LocateFailure::kEscape || (place.ok() && place.value().found && place.value().name.empty())) {
    return Status::Error("Path escapes content directory.");
  }
  std::optional<struct stat> info = place.ok() ? stat_location(place.value()) : std::nullopt;
  if (!info || !S_ISDIR(info->st_mode)) return Status::Error("Collection \"" + name + "\" does not exist.");
  Result<TrashEntry> moved = move_path_to_trash(project, place.value(), name);
  return moved.status();
}

}  // namespace tessaline
