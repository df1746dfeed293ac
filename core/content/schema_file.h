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
// kMaxJsonDepth (which the interface could not walk safely). The core never parses it, only
// counts its nesting. Links are followed while they stay inside the project ("Schema path
// escapes project root" otherwise); the size is taken on the open file ("Schema file exceeds
// 512 KiB limit"); a FIFO there is kNotRegularFileMessage, text that is not UTF-8
// kNotUtf8Message.
Result<std::optional<std::string>> read_tessaline_schema(std::string_view project_root);

}  // namespace tessaline
