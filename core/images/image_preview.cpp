#include "core/images/image_preview.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/content/paths.h"
#include "core/images/image_import.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

std::string base64(std::string_view bytes) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

// The places a field value may name, in the order they are tried: sorted, so public/ comes
// before src/.
std::vector<fs::path> preview_candidates(const fs::path& root, std::string_view relative) {
  std::vector<fs::path> candidates{root / relative};
  if (relative.starts_with("src/")) candidates.push_back(root / "public" / relative.substr(4));
  if (relative.starts_with("images/")) {
    candidates.push_back(root / "public" / relative);
    candidates.push_back(root / "src" / relative);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

}  // namespace

std::string mime_for_image_path(std::string_view path) {
  std::optional<std::string_view> name = last_path_component(path);
  std::string extension = lowercase_ascii(name ? split_image_name(*name).extension : "");
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  if (extension == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

Result<std::optional<std::string>> read_project_image_preview(std::string_view project_root,
                                                               std::string_view url) {
  using Preview = Result<std::optional<std::string>>;
  fs::path root_text = trim_whitespace(project_root);
  if (!directory_exists(root_text)) return Preview::Error("Project root is not a directory");
  std::error_code error;
  fs::path root = fs::canonical(root_text, error);
  if (error) return Preview::Error(os_error_text(error));

  std::string value = trim_whitespace(url);
  std::string_view relative = value;
  if (relative.empty()) return Preview::Ok(std::nullopt);
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);

  for (const fs::path& candidate : preview_candidates(root, relative)) {
    fs::path resolved = fs::canonical(candidate, error);
    if (error || !path_is_within(resolved, root) || !regular_file_exists(resolved)) continue;
    uintmax_t size = fs::file_size(resolved, error);
    if (error) return Preview::Error(os_error_text(error));
    if (size > kMaxPreviewBytes) return Preview::Error("Image too large to preview (max 4 MB)");
    Result<std::string> bytes = read_file(resolved);
    if (!bytes.ok()) return Preview::Error(bytes.error());
    return Preview::Ok("data:" + mime_for_image_path(resolved.native()) + ";base64," +
                       base64(bytes.value()));
  }
  return Preview::Ok(std::nullopt);
}

}  // namespace tessaline
