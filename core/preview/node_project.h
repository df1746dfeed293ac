// The project folder of the npm commands: trimmed, checked and resolved.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The canonical project folder, or "Project root is not a directory." /
// "Invalid project root: <system text>".
Result<std::filesystem::path> canonical_node_project(std::string_view project_root);

}  // namespace tessaline
