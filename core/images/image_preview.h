// Thumbnails for image fields: the web view cannot load project files itself, so a small image
// is answered whole as a data: URL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The largest file that is previewed (a file of exactly this size still is).
inline constexpr uint64_t kMaxPreviewBytes = 4 * 1024 * 1024;

// The media type for the extension of the path's last component (ASCII letter case ignored):
// image/jpeg, image/png, image/gif, image/webp, image/svg+xml, else application/octet-stream.
std::string mime_for_image_path(std::string_view path);

// The image a field value such as /images/a.webp or src/images/a.png names, as a data: URL;
// nothing when no candidate file inside the project exists. A file under public/ wins over one
// under src/ with the same remaining path. Fails with "Project root is not a directory",
// "Image too large to preview (max 4 MB)" or the system's text.
// A value that starts with "./" or "../" names a file relative to the entry at entry_path
// ("<collection>/<path in it>", when given), as Astro resolves it: it is looked for there
// only, and never above the project folder (a value that climbs higher has no preview). Links
// are followed while they stay inside the project, and only regular files are read.
Result<std::optional<std::string>> read_project_image_preview(std::string_view project_root,
                                                               std::string_view url,
                                                               std::string_view entry_path = {});

}  // namespace tessaline
