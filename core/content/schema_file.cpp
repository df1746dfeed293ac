#include "core/content/schema_file.h"

#include <filesystem>
#include <system_error>

#include "core/content/paths.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"

namespace fs = std::filesystem;

namespace tessaline {

Result<std::optional<std::string>> read_tessaline_schema(std::string_view project_root) {
  using Read = Result<std::optional<std::string>>;
  std::error_code error;
  if (project_root.empty() || !fs::is_directory(project_root, error)) {
    return Read::Error("Project root is not a directory");
  }
  fs::path root = fs::canonical(project_root, error);
  if (error) return Read::Error("Invalid project root: " + os_error_text(error));
  fs::path candidate = root / ".tessaline" / "frontmatter.schema.json";
  if (!fs::is_regular_file(candidate, error)) return Read::Ok(std::nullopt);
  fs::path canonical = fs::canonical(candidate, error);
  if (error) return Read::Error("Could not resolve schema path: " + os_error_text(error));
  if (!path_is_within(canonical, root)) return Read::Error("Schema path escapes project root");
  uintmax_t size = fs::file_size(canonical, error);
  if (error) return Read::Error(os_error_text(error));
  if (size > kSchemaFileMaxBytes) return Read::Error("Schema file exceeds 512 KiB limit");
  Result<std::string> text = read_utf8_file(canonical);
  if (!text.ok()) return Read::Error(text.error());
  return Read::Ok(std::move(text.value()));
}

}  // namespace tessaline
