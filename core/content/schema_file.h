// The project's frontmatter schema file, .tessaline/frontmatter.schema.json, handed to the
// interface as text (the interface parses it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

constexpr uintmax_t kSchemaFileMaxBytes = 512 * 1024;

// The schema text, or none when the project has no schema file or one nesting deeper than
// kMaxJsonDepth (which the interface could not walk safely).
Result<std::optional<std::string>> read_tessaline_schema(std::string_view project_root);

}  // namespace tessaline
