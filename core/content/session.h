// Opening a project: the checks and the .gitignore lines that keep the safety nets out of git.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The .gitignore text with the ".tessaline/trash/" and ".tessaline/history/" lines appended
// where the old text does not mention them anywhere (a plain substring: a comment counts), or
// nothing when both are already mentioned (the file is then left untouched).
std::optional<std::string> gitignore_with_safety_lines(std::string_view old_text);

// Starts a session on project_root (already trimmed): it must be a directory
// ("Project root is not a directory."); its .gitignore gets the safety lines and trash
// entries older than 30 days are removed. The .gitignore is read as bytes, so one that is not
// UTF-8 is still completed, and replaced atomically, never overwritten in place; one that is a
// link, a FIFO or a folder is refused, and the session does not start.
Status tessaline_session_init(std::string_view project_root);

}  // namespace tessaline
