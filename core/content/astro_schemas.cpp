/*
 * Collects the schema texts from the project's collections folder within fixed limits. The root is
 * checked and opened first, and the folder and each file are then reached through that rooted
 * handle, which keeps links inside the project. Only a bad root fails the whole call: later
 * trouble becomes an entry in the skipped list, so one bad file does not cost the others. JSON
 * syntax is not judged here, only size, encoding and nesting.
 */
#include "core/content/astro_schemas.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/project/paths.h"
#include "core/content/schema_file.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr std::string_view kFolder = ".astro/collections";
constexpr std::string_view kSuffix = ".schema.json";

// The collection a file name stands for, or empty when the name is no schema file's.
std::string collection_of(const std::string& name) {
  // The suffix has 12 characters, so "blog.schema.json" (16) leaves "blog". A name that is the
  // suffix alone is refused by the <=, since its collection would be empty.
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return {};
  }
  return name.substr(0, name.size() - kSuffix.size());
}

// One file's text, or why it cannot be used.
Result<std::string> read_schema_file(const RootedDir& project, const std::string& relative) {
  using Read = Result<std::string>;
  // Links are followed while they stay inside the project, as for the project's own schema.
  Result<Location> place = project.locate(relative, Links::kFollowInside);
  if (!place.ok()) return place.status();
  std::optional<struct stat> info = stat_location(place.value());
  if (!info) return Read::Error("The file is gone.");
  // Checked before the read: opening a FIFO that has no writer could block the call.
  if (!S_ISREG(info->st_mode)) return Read::Error(kNotRegularFileMessage);
  Result<std::string> text = read_at_most(place.value().folder.get(), place.value().name,
                                          kSchemaFileMaxBytes, "Schema file exceeds 512 KiB limit");
  if (!text.ok()) return text;
  if (!is_valid_utf8(text.value())) return Read::Error(kNotUtf8Message);
  if (!json_depth_within(text.value())) return Read::Error("Schema file nests too deeply to read.");
  return text;
}

}  // namespace

Result<AstroSchemas> read_astro_schemas(std::string_view project_root) {
  using Read = Result<AstroSchemas>;
  if (has_control_characters(project_root)) return Read::Error(kControlCharacterMessage);
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Read::Error("Project root is not a directory");
  }
  Result<RootedDir> root = open_project_dir(project_root);
  if (!root.ok()) return Read::Error("Invalid project root: " + root.error());
  // Set before anything below the root is opened, so the folder and the files report an escape in
  // the same words.
  root.value().set_escape_message(".astro/collections leads outside the project folder.");

  AstroSchemas found;
  Result<std::optional<RootedDir>> folder = root.value().open_existing_dir(kFolder, Links::kFollowInside);
  if (!folder.ok()) {
    found.skipped.push_back({std::string(kFolder), folder.error()});
    return Read::Ok(std::move(found));
  }
  // A missing folder is an ordinary state, such as a site that has not been synced, so nothing is
  // listed as skipped.
  if (!folder.value()) return Read::Ok(std::move(found));
  Result<std::vector<FolderItem>> items = list_folder(folder.value()->fd());
  if (!items.ok()) {
    found.skipped.push_back({std::string(kFolder), items.error()});
    return Read::Ok(std::move(found));
  }
  size_t seen = 0;
  size_t bytes = 0;
  for (const FolderItem& item : items.value()) {
    std::string collection = collection_of(item.name);
    if (collection.empty()) continue;
    std::string relative = std::string(kFolder) + "/" + item.name;
    if (has_control_characters(item.name)) {
      found.skipped.push_back({to_valid_utf8(relative), kControlCharacterMessage});
      continue;
    }
    if (!is_valid_utf8(item.name)) {
      found.skipped.push_back({to_valid_utf8(relative), "The file name is not valid UTF-8."});
      continue;
    }
    // Counts files before they are read, so unreadable ones use up the limit too, while the badly
    // named ones above do not. The 500th file is still read; the 501st ends the loop.
    if (++seen > kMostAstroSchemaFiles) {
      found.skipped.push_back({std::string(kFolder), "More than 500 schema files: the rest were not read."});
      break;
    }
    Result<std::string> text = read_schema_file(root.value(), relative);
    if (!text.ok()) {
      found.skipped.push_back({to_valid_utf8(relative), text.error()});
      continue;
    }
    bytes += text.value().size();
    // The file that crosses the limit has been read but is not kept, and the loop ends even if a
    // smaller one follows.
    if (bytes > kMostAstroSchemaBytes) {
      found.skipped.push_back({std::string(kFolder), "More than 16 MiB of schema files: the rest were not read."});
      break;
    }
    found.schemas.push_back({collection, std::move(text.value())});
  }
  return Read::Ok(std::move(found));
}

}  // namespace tessaline
