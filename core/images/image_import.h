// Image import: pictures dropped into the Markdown editor land under src/images/<collection>/
// <slug>/, pictures chosen for a frontmatter field are copied into a folder the user picks.
// Neither ever overwrites an existing file: the new name gets a number instead (photo.png,
// photo-1.png, ...; a broken link counts as taken, and the file is created with O_EXCL, so
// nothing is written through one). The target folders are located with links refused: a
// link at src/images answers `Refused: "src/images" goes through a symbolic link.`. The bytes
// are optimised first when asked; on any optimiser failure the received bytes are stored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

struct SaveImageResult {
  std::string relative_image_path;  // project-relative, "/" separators
  std::string markdown_fragment;    // ![stem](path from the entry's folder)
};

struct SaveFrontmatterImageResult {
  std::string url;            // the site URL of the written file
  std::string alt;            // readable text made from the file stem
  std::string relative_path;  // project-relative, "/" separators
};

struct ImageName {
  std::string stem;       // "image" when missing or not UTF-8
  std::string extension;  // without the dot; "" when missing or not UTF-8
};

// Splits a file name at its last dot; a dot that starts the name (.hidden) is part of the stem.
ImageName split_image_name(std::string_view file_name);

// The last component of a "/"-separated path, ignoring trailing "/" and "." pieces; nothing for
// "", "/", "." or a path ending in "..".
std::optional<std::string_view> last_path_component(std::string_view path);

// <canonical root>/src/images/<collection>/<slug>/<last component of file_name>. Fails with
// "Invalid project root: <system text>", "Invalid collection or slug.", "Invalid file name."
// or "Path escapes images directory.".
Result<std::filesystem::path> safe_src_images_path(std::string_view project_root,
                                                   std::string_view collection,
                                                   std::string_view slug,
                                                   std::string_view file_name);

// "my-summer_photo" -> "My Summer Photo": pieces split at "-", "_" and white space, each with
// its first character upper-cased (the C library's C.UTF-8 tables, in a locale object of our
// own, plus the one-to-many mappings they lack: ß to SS and the others listed in the code). A
// stem with no pieces comes back unchanged.
std::string alt_text_from_file_stem(std::string_view stem);

// The site URL of a project-relative path: files under public/ are served from the site root.
std::string frontmatter_url_for_rel_path(std::string_view path);

// The path that leads from folder to target: ".." for each folder component after the shared
// leading ones, then the rest of target. Nothing when one path is absolute and the other is
// not, or when the folder's own remainder climbs with "..".
std::optional<std::filesystem::path> relative_path_from(const std::filesystem::path& folder,
                                                        const std::filesystem::path& target);

// Stores an image dropped into the entry at relative_content_path (relative to src/content/)
// and answers the Markdown reference to it.
Result<SaveImageResult> save_markdown_image(std::string_view project_root,
                                            std::string_view relative_content_path,
                                            std::string_view file_name, std::string_view bytes,
                                            bool optimize);

// A picture chosen anywhere on the computer: its own file name and its bytes.
struct ImageSource {
  std::string name;
  std::string bytes;
};

// Reads the regular file at source_path (links followed: the writer chose it). Fails with
// kControlCharacterMessage, "Could not read source file: <system text>", "Source file not
// found.", "Invalid file name." or the system's text.
Result<ImageSource> read_image_source(std::string_view source_path);

// True for a folder text without "..", "\\", or empty or "." pieces.
bool is_plain_folder_text(std::string_view dir);

struct StoredImageFile {
  std::string path;  // below the project, "/" separators
  ImageName name;    // the stem and the extension as stored (after optimisation)
};

// Writes bytes (optimised first when asked) into folder, a plain folder text below project
// ("" for the project itself), under the first free name made from received; links on the way
// are refused, missing folders created.
Result<StoredImageFile> store_image_in_folder(const RootedDir& project, std::string_view folder,
                                              std::string_view received, std::string_view bytes,
                                              bool optimize);

// Copies the file at source_path into target_dir (relative to the project root).
Result<SaveFrontmatterImageResult> save_frontmatter_image(std::string_view project_root,
                                                          std::string_view target_dir,
                                                          std::string_view source_path,
                                                          bool optimize);

}  // namespace tessaline
