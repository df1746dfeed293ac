// Opening a project: the checks and the .gitignore lines that keep the safety nets out of git.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The .gitignore text with the trash and history lines appended where the old text lacks
// them, or nothing when both are already mentioned (the file is then left untouched).
std::optional<std::string> gitignore_with_safety_lines(std::string_view old_text);

// Starts a session on project_root (already trimmed): it must be a directory
// ("Project root is not a directory."); its .gitignore gets the safety lines and trash
// entries older than 30 days are removed.
Status tessaline_session_init(std::string_view project_root);

}  // namespace tessaline
