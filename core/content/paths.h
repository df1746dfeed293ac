// Path safety: the only way the strings a command receives become paths on disk. Nothing a
// caller sends can name a place outside the project's src/content/ (or, for the trash,
// outside .tessaline/trash/).
#pragma once

#include <filesystem>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The canonical path of <root>/src/content, or
// "Missing or inaccessible src/content ("<joined path>"): <system text>".
// project_root is already trimmed.
Result<std::filesystem::path> canonical_content_root(std::string_view project_root);

// An absolute path inside the content root for a path relative to it. An existing path comes
// back canonical; a path whose folders do not exist yet comes back as the content root joined
// with the cleaned relative path. Fails with "Empty path", "Invalid path",
// "Could not resolve path: <system text>" or "Path escapes content directory".
Result<std::filesystem::path> safe_content_file_path(std::string_view project_root,
                                                     std::string_view relative_path);

// <root>/.tessaline/trash/<id> for a trash id that is one plain name, else "Invalid trash id.".
// Existence is not checked.
Result<std::filesystem::path> safe_trash_entry_dir(std::string_view project_root,
                                                   std::string_view trash_id);

// True for one plain file name: not empty, not . or .., without / or \.
bool is_plain_name(std::string_view name);

// True when path lies at or below folder, compared component by component.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tessaline
