#include "core/content/collections.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "core/project/glob_pattern.h"
#include "core/project/paths.h"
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

// The folder open (O_PATH) at fd, opened again for reading its items.
UniqueFd open_for_reading(int fd) {
  return UniqueFd(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A folder's items as one getdents64 read leaves them: names are views into the buffer, so a
// folder of thousands of entries costs no string apiece. One reader per depth of the walk is
// kept and reused, since a parent's names must outlive the walk of its sub-folders.
class FolderReader {
 public:
  struct Item {
    const char* name;  // ends with a NUL, as the *at calls take it
    size_t length;
    unsigned char type;
    uint64_t head;  // the first 8 bytes, big-endian, zero-padded: orders most pairs alone
    std::string_view view() const { return {name, length}; }
  };

  // The items of the readable folder open at fd, sorted by name bytes, without . and ..;
  // false when the folder cannot be read.
  bool read(int fd) {
    items_.clear();
    size_t used = 0;
    for (;;) {
      if (buffer_.size() - used < kChunk) buffer_.resize(used + kChunk);
      ssize_t got = ::getdents64(fd, buffer_.data() + used, buffer_.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    for (size_t at = 0; at < used;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_.data() + at);
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {  // some file systems leave it to a stat
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) type = IFTODT(info.st_mode);
      }
      items_.push_back({entry->d_name, name.size(), type, head_of(name)});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return a.head != b.head ? a.head < b.head : a.view() < b.view();
    });
    return true;
  }

  const std::vector<Item>& items() const { return items_; }

 private:
  static uint64_t head_of(std::string_view name) {
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) head = head << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    return head;
  }

  static constexpr size_t kChunk = 32 * 1024;
  std::vector<char> buffer_;  // whole dirent64 records; aligned as new char[] is
  std::vector<Item> items_;
};

// One collection's walk: every real folder is entered once (by device and inode), links are
// followed only where they lead inside the content root, and a folder that cannot be read is
// skipped, so one unreadable corner never hides the rest. One path buffer grows and shrinks
// with the walk, so an item costs a string only when it is listed.
class EntryWalk {
 public:
  explicit EntryWalk(const RootedDir& content) : content_(content) {}

  // Walks the readable folder open at fd, whose path below the content root is path (left as
  // it was).
  void walk(int fd, std::string& path, int depth = 0) {
    if (depth > kMaxFolderDepth) return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !entered_.insert({info.st_dev, info.st_ino}).second) return;
    if (readers_.size() <= static_cast<size_t>(depth)) readers_.resize(depth + 1);
    FolderReader& reader = readers_[depth];
    if (!reader.read(fd)) return;
    const size_t length = path.size();
    for (const FolderReader::Item& item : reader.items()) {
      path.resize(length);
      if (length > 0) path += '/';
      path += item.view();
      if (item.type == DT_REG) {
        if (is_md_extension(item.view())) found_.push_back(path);
      } else if (item.type == DT_DIR) {
        UniqueFd inner(::openat(fd, item.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
      UniqueFd readable = open_for_reading(inner->get());
      if (readable.valid()) walk(readable.get(), path, depth + 1);
    }
  }

  const RootedDir& content_;
  std::set<FolderId> entered_;
  std::deque<FolderReader> readers_;  // one per depth; growing keeps those in use in place
  std::vector<std::string> found_;
};

// Names are shown as UTF-8: the rare one that is not gets U+FFFD for each bad byte.
std::string shown_as_utf8(std::string&& text) {
  return is_valid_utf8(text) ? std::move(text) : to_valid_utf8(text);
}

// Runs work(0), work(1) ... work(count - 1) on this thread and a second one, each taking the
// next index, and answers once all are done. Collections are walked apart from each other, so a
// second core shares a large site's listing; without one (or a thread) this thread does it all.
void share_between_two_threads(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;  // the helper's, thrown here once it has ended
  const auto run = [&](std::exception_ptr* caught) {
    try {
      for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    } catch (...) {
      next = count;
      if (caught) *caught = std::current_exception();
      else throw;
    }
  };
  static const bool two_cores = std::thread::hardware_concurrency() > 1;  // a read of /sys
  std::thread helper;
  if (count > 1 && two_cores) {
    try {
      helper = std::thread(run, &failure);
    } catch (const std::system_error&) {
      // No second thread to be had: this one does all of it.
    }
  }
  try {
    run(nullptr);
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (failure) std::rethrow_exception(failure);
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
  if (!place.ok()) return place.status();
  std::optional<UniqueFd> folder = open_if_folder(place.value());
  if (!folder) return Walked::Error(os_error_text(ENOTDIR));
  EntryWalk walk(content);
  std::string path = collection;
  UniqueFd readable = open_for_reading(folder->get());
  if (readable.valid()) walk.walk(readable.get(), path);  // an unreadable one lists nothing
  std::vector<ContentFile> files;
  files.reserve(walk.found().size());
  for (std::string& found : walk.found()) {
    std::string shown = shown_as_utf8(std::move(found));
    std::string name = shown.substr(shown.rfind('/') + 1);
    files.push_back({std::move(shown), std::move(name)});
  }
  // Folders are walked in name order, so the paths are nearly always in order already; only a
  // name that extends a folder's name with a byte below '/' ("2024-recap.md" beside "2024/")
  // comes out of place.
  const auto by_path = [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; };
  if (!std::is_sorted(files.begin(), files.end(), by_path)) std::stable_sort(files.begin(), files.end(), by_path);
  return Walked::Ok(std::move(files));
}

namespace {

// The entries of a glob collection: the Markdown files below its folder that its pattern
// matches, as "<name>/<path in the folder>".
std::vector<ContentFile> walk_glob_collection(const ConfiguredCollection& collection) {
  const RootedDir& folder = *collection.folder;
  EntryWalk walk(folder);
  std::string path;
  UniqueFd readable = open_for_reading(folder.fd());
  if (readable.valid()) walk.walk(readable.get(), path);
  std::vector<ContentFile> files;
  for (std::string& found : walk.found()) {
    if (!glob_matches(collection.declared.pattern, found)) continue;
    std::string shown = shown_as_utf8(collection.declared.name + "/" + found);
    std::string name = shown.substr(shown.rfind('/') + 1);
    files.push_back({std::move(shown), std::move(name)});
  }
  std::sort(files.begin(), files.end(), [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
  return files;
}

ContentCollection configured_listing(const ConfiguredCollection& collection) {
  ContentCollection listed;
  listed.name = collection.declared.name;
  // The configuration's own text, shown as UTF-8 whatever bytes it holds.
  listed.folder = shown_as_utf8(std::string(collection.folder_path));
  listed.loader = shown_as_utf8(std::string(collection.declared.loader_name));
  listed.problem = shown_as_utf8(std::string(collection.problem));
  if (collection.declared.loader == CollectionLoader::kGlob) {
    listed.pattern = shown_as_utf8(std::string(collection.declared.pattern));
  }
  if (collection.folder) listed.files = walk_glob_collection(collection);
  return listed;
}

// The folders directly in src/content that no configured collection claims, so no entry is
// listed twice.
std::vector<std::string> src_content_folders(const ContentRoots& roots) {
  std::vector<std::string> names;
  if (!roots.src_content()) return names;
  Result<std::vector<FolderItem>> items = list_folder(roots.src_content()->fd());
  if (!items.ok()) return names;
  // Files directly in src/content are not listed; a link counts when it leads to a folder
  // inside the content root (the walk refuses any other).
  for (FolderItem& item : items.value()) {
    if ((item.type == DT_DIR || item.type == DT_LNK) && !roots.claims_src_content_folder(item.name)) {
      names.push_back(std::move(item.name));
    }
  }
  return names;
}

}  // namespace

Result<std::vector<ContentCollection>> list_content_entries(std::string_view project_root) {
  using Listed = Result<std::vector<ContentCollection>>;
  if (has_control_characters(project_root)) return Listed::Error(kControlCharacterMessage);
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Listed::Error("Project root is not a directory");
  }
  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return folders.status();
  const ContentRoots& roots = folders.value().content;
  if (roots.src_content()) {
    Result<std::vector<FolderItem>> readable = list_folder(roots.src_content()->fd());
    if (!readable.ok()) return readable.status();
  }

  std::vector<std::string> names = src_content_folders(roots);
  const size_t configured = roots.configured().size();
  std::vector<std::optional<ContentCollection>> walked(configured + names.size());
  share_between_two_threads(walked.size(), [&](size_t i) {
    if (i < configured) {
      walked[i] = configured_listing(roots.configured()[i]);
      return;
    }
    const std::string& name = names[i - configured];
    Result<std::vector<ContentFile>> files = walk_md_files(*roots.src_content(), name);
    if (!files.ok()) return;
    walked[i].emplace();
    walked[i]->name = shown_as_utf8(std::string(name));
    walked[i]->files = std::move(files.value());
  });
  std::vector<ContentCollection> collections;
  for (std::optional<ContentCollection>& collection : walked) {
    if (collection) collections.push_back(std::move(*collection));
  }
  // A configuration that cannot be read is shown where the collections are.
  if (!roots.config_problem().empty()) {
    ContentCollection shown;
    shown.name = roots.config_file();
    shown.problem = shown_as_utf8(std::string(roots.config_problem()));
    collections.push_back(std::move(shown));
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
  if (!folders.ok()) return Status::Error("Could not create src/content: " + folders.error());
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
  Status valid = check_collection_name(collection_name);
  if (!valid.ok()) return valid;
  std::string name = *collection_name_of(collection_name);
  // The configuration would still declare it: the site's own file says where it lives.
  if (folders.value().content.configured(name) != nullptr) {
    return Status::Error("Collection \"" + name + "\" is declared in " + folders.value().content.config_file() +
                         "; remove it there.");
  }
  if (!folders.value().content.src_content()) return Status::Error("Collection \"" + name + "\" does not exist.");
  const RootedDir& content = *folders.value().content.src_content();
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
