#include "core/content/collections.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <system_error>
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
using PathList = std::vector<fs::path>;


// The items of a folder, sorted by name bytes.
Result<std::vector<fs::directory_entry>> sorted_items(const fs::path& folder) {
  using Items = Result<std::vector<fs::directory_entry>>;
  std::vector<fs::directory_entry> items;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; it != end; it.increment(error)) {
    if (error) break;
    items.push_back(*it);
  }
  if (error) return Items::Error(os_error_text(error));
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  return Items::Ok(std::move(items));
}

Status walk_into(const fs::path& folder, std::set<FolderId>& entered, PathList& found) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return Status::Error(os_error_text(errno));
  if (!entered.insert({info.st_dev, info.st_ino}).second) return Status::Ok();

  Result<std::vector<fs::directory_entry>> items = sorted_items(folder);
  if (!items.ok()) return items.status();
  for (const fs::directory_entry& item : items.value()) {
    // The members use the type the listing gave (a stat only for links, which they follow).
    std::error_code error;
    if (item.is_regular_file(error) && is_md_extension(item.path())) {
      found.push_back(item.path());
    } else if (item.is_directory(error)) {
      Status walked = walk_into(item.path(), entered, found);
      if (!walked.ok()) return walked;
    }
  }
  return Status::Ok();
}

// The collection name of a create or delete: trimmed, one plain name.
std::optional<std::string> collection_name_of(std::string_view argument) {
  std::string name = trim_whitespace(argument);
  if (!is_plain_name(name)) return std::nullopt;
  return name;
}

}  // namespace

bool is_md_extension(const fs::path& path) {
  std::string extension = lowercase_ascii(path.extension().string());
  return extension == ".md" || extension == ".mdx";
}

Result<PathList> walk_md_files(const fs::path& folder) {
  PathList found;
  if (!directory_exists(folder)) return Result<PathList>::Ok(found);
  std::set<FolderId> entered;
  Status walked = walk_into(folder, entered, found);
  if (!walked.ok()) return Result<PathList>::Error(walked.message());
  return Result<PathList>::Ok(std::move(found));
}

Result<std::vector<ContentCollection>> list_content_entries(std::string_view project_root) {
  using Listed = Result<std::vector<ContentCollection>>;
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Listed::Error("Project root is not a directory");
  }
  Result<fs::path> content_root = canonical_content_root(project_root);
  if (!content_root.ok()) return Listed::Error(content_root.error());
  const std::string prefix = content_root.value().string() + "/";

  Result<std::vector<fs::directory_entry>> items = sorted_items(content_root.value());
  if (!items.ok()) return Listed::Error(items.error());
  std::vector<ContentCollection> collections;
  for (const fs::directory_entry& item : items.value()) {
    std::error_code error;
    if (!item.is_directory(error)) continue;  // files directly in src/content are not listed
    Result<PathList> found = walk_md_files(item.path());
    if (!found.ok()) return Listed::Error(found.error());
    ContentCollection collection{to_valid_utf8(item.path().filename().string()), {}};
    for (const fs::path& file : found.value()) {
      const std::string& full = file.native();
      if (full.compare(0, prefix.size(), prefix) != 0) continue;
      collection.files.push_back(
          {to_valid_utf8(full.substr(prefix.size())), to_valid_utf8(file.filename().string())});
    }
    std::stable_sort(collection.files.begin(), collection.files.end(),
                     [](const auto& a, const auto& b) { return a.path < b.path; });
    collections.push_back(std::move(collection));
  }
  std::stable_sort(collections.begin(), collections.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  return Listed::Ok(std::move(collections));
}

Status create_content_collection(std::string_view project_root, std::string_view collection_name) {
  std::optional<std::string> name = collection_name_of(collection_name);
  if (!name) return Status::Error("Invalid collection name.");
  std::error_code error;
  fs::create_directories(fs::path(project_root) / "src" / "content", error);
  if (error) return Status::Error("Could not create src/content: " + os_error_text(error));
  Result<fs::path> content_root = canonical_content_root(project_root);
  if (!content_root.ok()) return content_root.status();
  fs::path folder = content_root.value() / *name;
  if (fs::exists(fs::symlink_status(folder, error))) {
    return Status::Error("\"" + *name + "\" already exists in src/content.");
  }
  fs::create_directory(folder, error);
  if (error) return Status::Error("Could not create collection: " + os_error_text(error));
  return Status::Ok();
}

Status delete_content_collection(std::string_view project_root, std::string_view collection_name) {
  Result<fs::path> content_root = canonical_content_root(project_root);
  if (!content_root.ok()) return content_root.status();
  std::optional<std::string> name = collection_name_of(collection_name);
  if (!name) return Status::Error("Invalid collection name.");
  fs::path folder = content_root.value() / *name;
  if (!directory_exists(folder)) return Status::Error("Collection \"" + *name + "\" does not exist.");
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (error) return Status::Error("Could not resolve path: " + os_error_text(error));
  if (!path_is_within(canonical, content_root.value()) || canonical == content_root.value()) {
    return Status::Error("Path escapes content directory.");
  }
  Result<TrashEntry> moved = move_path_to_trash(project_root, canonical, *name);
  return moved.status();
}

}  // namespace tessaline
