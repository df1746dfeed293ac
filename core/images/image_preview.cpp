/*
 * Turns the text of an image field into a data: URL by trying project paths in a fixed order. The
 * root is checked and opened first; then the trimmed value becomes either one path resolved from
 * the entry's folder or the list from preview_candidates. The first candidate that is a regular
 * file is read and encoded. Finding no image is a successful empty result, while a bad root,
 * control characters or a failed read is an error.
 */
#include "core/images/image_preview.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/project/paths.h"
#include "core/images/entry_images.h"
#include "core/images/image_import.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

std::string base64(std::string_view bytes) {
  // A function-local static runs sodium_init once, on the first call, even when several threads
  // arrive together.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  // The encoded length counts a terminating NUL: 4 bytes of input need 8 characters plus 1, so 9
  // here and 8 after the resize.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

// The places a field value may name, in the order they are tried: sorted, so public/ comes
// before src/.
std::vector<std::string> preview_candidates(std::string_view relative) {
  std::vector<std::string> candidates{std::string(relative)};
  // Replaces the "src/" prefix, so src/images/a.png also tries public/images/a.png.
  if (relative.starts_with("src/")) candidates.push_back("public/" + std::string(relative.substr(4)));
  if (relative.starts_with("images/")) {
    candidates.push_back("public/" + std::string(relative));
    candidates.push_back("src/" + std::string(relative));
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

}  // namespace

std::string mime_for_image_path(std::string_view path) {
  std::optional<std::string_view> name = last_path_component(path);
  // A path without a last component gets an empty extension and so falls through to the generic
  // type.
  std::string extension = lowercase_ascii(name ? split_image_name(*name).extension : "");
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  if (extension == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

Result<std::optional<std::string>> read_project_image_preview(std::string_view project_root,
                                                               std::string_view url,
                                                               std::string_view entry_path) {
  using Preview = Result<std::optional<std::string>>;
  std::string root_text = trim_whitespace(project_root);
  if (has_control_characters(root_text)) return Preview::Error(kControlCharacterMessage);
  if (!directory_exists(root_text)) return Preview::Error("Project root is not a directory");
  Result<RootedDir> root = open_project_dir(root_text);
  if (!root.ok()) return root.status();

  std::string value = trim_whitespace(url);
  if (has_control_characters(value)) return Preview::Error(kControlCharacterMessage);
  std::string_view relative = value;
  if (relative.empty()) return Preview::Ok(std::nullopt);
  std::vector<std::string> candidates;
  // Without an entry path, a "./" or "../" value takes the other branch and is tried as written
  // from the project root.
  if (is_entry_relative_path(relative) && !trim_whitespace(entry_path).empty()) {
    Result<std::string> folder = entry_image_folder(root_text, entry_path);
    if (!folder.ok()) return folder.status();
    std::optional<std::string> resolved = resolve_from_entry_folder(folder.value(), relative);
    if (!resolved) return Preview::Ok(std::nullopt);
    candidates.push_back(std::move(*resolved));
  } else {
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    candidates = preview_candidates(relative);
  }

  // Links are followed while they stay inside the project; anything else is not an image here.
  for (const std::string& candidate : candidates) {
    Result<Location> place = root.value().locate(candidate, Links::kFollowInside);
    std::optional<struct stat> info = place.ok() ? stat_location(place.value()) : std::nullopt;
    // A candidate that can't be located, doesn't exist or is a folder gives way to the next one.
    if (!info || !S_ISREG(info->st_mode)) continue;
    Result<std::string> bytes = read_at_most(place.value().folder.get(), place.value().name,
                                             kMaxPreviewBytes, "Image too large to preview (max 4 MB)");
    // A read failure ends the search: an oversized file under public/ is reported even if a
    // smaller one under src/ would fit.
    if (!bytes.ok()) return bytes.status();
    return Preview::Ok("data:" + mime_for_image_path(place.value().name) + ";base64," + base64(bytes.value()));
  }
  return Preview::Ok(std::nullopt);
}

}  // namespace tessaline
