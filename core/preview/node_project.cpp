/*
 * Turns raw folder text into one absolute path free of links and dots, or an error result that
 * callers pass on.
 */
#include "core/preview/node_project.h"

#include <system_error>

#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

Result<fs::path> canonical_node_project(std::string_view project_root) {
  fs::path root(trim_whitespace(project_root));
  if (root.empty() || !directory_exists(root)) {
    return Result<fs::path>::Error("Project root is not a directory.");
  }
  // The folder can still vanish after the check above; with this argument fs::canonical reports
  // that instead of throwing.
  std::error_code error;
  fs::path canonical = fs::canonical(root, error);
  if (error) return Result<fs::path>::Error("Invalid project root: " + os_error_text(error));
  return Result<fs::path>::Ok(canonical);
}

}  // namespace tessaline
