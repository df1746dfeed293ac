#include "core/content/schema_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/project/paths.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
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
  // A dangling link there, or a file where .tessaline should be, is no schema file.
  LocateFailure why;
  Result<Location> place =
      root.value().locate(".tessaline/frontmatter.schema.json", Links::kFollowInside, &why);
  if (why.kind == LocateFailure::kSystem) return Read::Ok(std::nullopt);
  if (!place.ok()) return place.status();
  std::optional<struct stat> info = stat_location(place.value());
  if (!info || S_ISDIR(info->st_mode)) return Read::Ok(std::nullopt);
  Result<std::string> text = read_at_most(place.value().folder.get(), place.value().name,
                                          kSchemaFileMaxBytes, "Schema file exceeds 512 KiB limit");
  if (!text.ok()) return text.status();
  if (!is_valid_utf8(text.value())) return Read::Error(kNotUtf8Message);
  // The interface takes a file that is not one JSON object for no schema at all; one nesting
  // too deep to walk safely is answered as none here, so its walks never meet it.
  if (!json_depth_within(text.value())) return Read::Ok(std::nullopt);
  return Read::Ok(std::move(text.value()));
}

}  // namespace tessaline
