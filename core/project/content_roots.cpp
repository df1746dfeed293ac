#include "core/project/content_roots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/project/glob_pattern.h"
#include "core/project/paths.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

const char* const kContentConfigFiles[8] = {
    "src/content.config.ts", "src/content.config.mts",  "src/content.config.js",  "src/content.config.mjs",
    "src/content/config.ts", "src/content/config.mts", "src/content/config.js", "src/content/config.mjs",
};

namespace {

struct ConfigText {
  std::string file;  // empty when the site has none
  Result<std::string> text = Result<std::string>::Ok("");
};

// A first look at the folders the configuration files may be in, each opened once, so a site
// without a configuration costs one look per name rather than a walk per name. Only a name
// surely absent is skipped; anything else on the way (a link, a file where the folder should
// be) is left to the full lookup.
class ConfigFolders {
 public:
  explicit ConfigFolders(const RootedDir& project) : project_(project) {}

  bool surely_absent(std::string_view file) {
    const size_t slash = file.rfind('/');
    const std::string_view folder = file.substr(0, slash);
    if (folder != folder_name_) look_at(folder);
    if (folder_missing_) return true;
    // Only "no such name": a name that cannot be looked at is left to the full lookup's error.
    return folder_ && !stat_at(folder_->fd(), std::string(file.substr(slash + 1)).c_str()) && errno == ENOENT;
  }

 private:
  void look_at(std::string_view folder) {
    folder_name_ = std::string(folder);
    Result<std::optional<RootedDir>> opened = project_.open_existing_dir(folder, Links::kFollowInside);
    folder_missing_ = opened.ok() && !opened.value();
    folder_ = opened.ok() ? std::move(opened.value()) : std::nullopt;
  }

  const RootedDir& project_;
  std::string folder_name_;
  std::optional<RootedDir> folder_;
  bool folder_missing_ = false;
};

// The first configuration file the project holds, read through the project folder.
ConfigText read_config(const RootedDir& project) {
  ConfigFolders folders(project);
  for (const char* file : kContentConfigFiles) {
    if (folders.surely_absent(file)) continue;
    LocateFailure why;
    Result<Location> place = project.locate(file, Links::kFollowInside, &why);
    if (!place.ok()) {
      if (why.kind == LocateFailure::kEscape) {
        return {file, Result<std::string>::Error(std::string(file) + " leads outside the project folder.")};
      }
      continue;  // a file where a folder should be: no configuration there
    }
    if (!place.value().found) continue;
    const std::string too_large = "The content configuration is too large to read.";
    Result<std::string> text = read_at_most(place.value().folder.get(), place.value().name, kMostContentConfigBytes,
                                            too_large);
    if (!text.ok() && text.error() != too_large) {
      return {file, Result<std::string>::Error("Could not read " + std::string(file) + ": " + text.error())};
    }
    return {file, std::move(text)};
  }
  return {};
}

// The base as a path below the project ("./content/posts" -> "content/posts"), or none when it
// names a place outside it by its text alone.
std::optional<std::string> base_below_project(std::string_view base) {
  if (base.empty() || base.front() == '/' || base.front() == '\\' || base.find(':') != std::string_view::npos) {
    return std::nullopt;  // absolute, a drive or a URL
  }
  std::string below;
  size_t start = 0;
  for (size_t i = 0; i <= base.size(); ++i) {
    if (i < base.size() && base[i] != '/') continue;
    std::string_view piece = base.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return std::nullopt;
    if (!below.empty()) below += '/';
    below.append(piece);
  }
  return below;
}

// The base folder of a glob collection, opened below the project.
void open_glob_folder(const RootedDir& project, ConfiguredCollection& collection) {
  const DeclaredCollection& declared = collection.declared;
  const std::string named = "The folder of collection \"" + declared.name + "\" (" + quoted_text(declared.base) + ")";
  if (has_control_characters(declared.base)) {
    collection.problem = kControlCharacterMessage;
    return;
  }
  std::optional<std::string> below = base_below_project(declared.base);
  if (!below) {
    collection.problem = named + " lies outside the project folder.";
    return;
  }
  LocateFailure why;
  Result<Location> place = project.locate(*below, Links::kFollowInside, &why);
  if (!place.ok()) {
    collection.problem = why.kind == LocateFailure::kEscape ? named + " lies outside the project folder."
                                                            : named + " cannot be opened: " + place.error();
    return;
  }
  if (!place.value().found) {
    collection.problem = named + " does not exist.";
    return;
  }
  Result<RootedDir> folder = RootedDir::from_location(place.value(), project.path() / place.value().path);
  if (!folder.ok()) {
    collection.problem = named + " cannot be opened: " + folder.error();
    return;
  }
  folder.value().set_escape_message("Path escapes content directory");
  collection.folder = std::move(folder.value());
  collection.folder_path = place.value().path;
}

}  // namespace

Result<ContentRoots> ContentRoots::open(const RootedDir& project, const fs::path& shown) {
  ContentRoots roots;
  ConfigText config = read_config(project);
  roots.config_file_ = config.file;
  if (!config.text.ok()) {
    roots.config_problem_ = config.text.error();
  } else if (!config.file.empty()) {
    Result<std::vector<DeclaredCollection>> declared = parse_content_config(config.text.value());
    if (!declared.ok()) {
      roots.config_problem_ = declared.error();
    } else {
      for (DeclaredCollection& collection : declared.value()) {
        // A name no entry path could carry stays with the src/content rule.
        if (collection.loader == CollectionLoader::kUnreadable || !is_plain_name(collection.name) ||
            !is_valid_utf8(collection.name) || roots.configured(collection.name) != nullptr) {
          continue;
        }
        ConfiguredCollection configured{std::move(collection), std::nullopt, "", ""};
        if (configured.declared.loader == CollectionLoader::kGlob) {
          open_glob_folder(project, configured);
        } else {
          const std::string& loader = configured.declared.loader_name;
          configured.problem = "\"" + configured.declared.name + "\" is read by " +
                               (loader == "object" ? std::string("its own loader") : loader + "()") +
                               "; its entries cannot be edited here.";
        }
        roots.configured_.push_back(std::move(configured));
      }
    }
  }

  Result<RootedDir> content = canonical_content_root(project, shown);
  if (content.ok()) {
    roots.src_content_ = std::move(content.value());
  } else {
    roots.src_content_error_ = content.error();
    // With no folder to edit in at all, src/content's failure is the answer, as without a
    // configuration.
    const bool any_folder = std::any_of(roots.configured_.begin(), roots.configured_.end(),
                                        [](const ConfiguredCollection& each) { return each.folder.has_value(); });
    if (!any_folder) return Result<ContentRoots>::Error(roots.src_content_error_);
  }
  return Result<ContentRoots>::Ok(std::move(roots));
}

const ConfiguredCollection* ContentRoots::configured(std::string_view name) const {
  for (const ConfiguredCollection& collection : configured_) {
    if (collection.declared.name == name) return &collection;
  }
  return nullptr;
}

bool ContentRoots::claims_src_content_folder(const std::string& name) const {
  if (configured(name) != nullptr) return true;
  if (!src_content_) return false;
  std::optional<struct stat> folder = stat_at(src_content_->fd(), name.c_str());
  for (const ConfiguredCollection& collection : configured_) {
    if (!collection.folder) continue;
    struct stat info;
    if (folder && ::fstat(collection.folder->fd(), &info) == 0 && info.st_dev == folder->st_dev &&
        info.st_ino == folder->st_ino) {
      return true;
    }
    const std::string inside = "src/content/" + name;
    if (collection.folder_path == inside || collection.folder_path.rfind(inside + "/", 0) == 0) return true;
  }
  return false;
}

Result<const RootedDir*> ContentRoots::root_for(std::string_view entry_path, std::string* inside) const {
  using Rooted = Result<const RootedDir*>;
  const size_t slash = entry_path.find('/');
  const ConfiguredCollection* collection = configured(entry_path.substr(0, slash));
  if (collection == nullptr) {
    if (!src_content_) return Rooted::Error(src_content_error_);
    *inside = std::string(entry_path);
    return Rooted::Ok(&*src_content_);
  }
  if (!collection->problem.empty()) return Rooted::Error(collection->problem);
  if (slash == std::string_view::npos) return Rooted::Error("Invalid path");
  *inside = std::string(entry_path.substr(slash + 1));
  if (!glob_matches(collection->declared.pattern, *inside)) {
    return Rooted::Error(quoted_text(*inside) + " is not part of collection \"" + collection->declared.name +
                         "\": its pattern is " + quoted_text(collection->declared.pattern) + ".");
  }
  return Rooted::Ok(&*collection->folder);
}

}  // namespace tessaline
