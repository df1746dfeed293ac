#include "core/content/schema_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/content/paths.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

Result<std::optional<std::string>> read_tessaline_schema(std::string_view project_root) {
  using Read = Result<std::optional<std::string>>;
  if (has_control_characters(project_root)) return Read::Error(kControlCharacterMessage);
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Read::Error("Project root is not a directory");
  }
  Result<RootedDir> root = open_project_dir(project_root);
  if (!root.ok()) return Read::Error("Invalid project root: " + root.error());
  root.value().set_escape_message("Schema path escapes project root");
  // Links are followed while they stay inside the project: reading harms nothing there.
  Result<Location> place = root.value().locate(".tessaline/frontmatter.schema.json", Links::kFollowInside);
  if (!place.ok()) {
    if (place.error().rfind("Could not resolve path: ", 0) == 0) return Read::Ok(std::nullopt);
    return Read::Error(place.error());
  }
  if (!place.value().found) return Read::Ok(std::nullopt);
  struct stat info;
  if (::fstatat(place.value().folder.get(), place.value().name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISDIR(info.st_mode)) {
    return Read::Ok(std::nullopt);
  }
  Result<std::string> text = read_at_most(place.value().folder.get(), place.value().name,
                                          kSchemaFileMaxBytes, "Schema file exceeds 512 KiB limit");
  if (!text.ok()) return Read::Error(text.error());
  if (!is_valid_utf8(text.value())) return Read::Error(kNotUtf8Message);
  return Read::Ok(std::move(text.value()));
}

}  // namespace tessaline
