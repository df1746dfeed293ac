/*
 * Finds the folder an entry's file really lies in, converts between project paths and paths
 * relative to that folder, and stores pictures for the entry. save_entry_image ties this together:
 * it opens the project, finds the entry's folder, settles target folder and file name, has the
 * picture stored, then expresses the stored path relative to the entry. Project paths are text
 * below the project with "/" between pieces, which the helpers split and join.
 */
#include "core/images/entry_images.h"

#include <vector>

#include "core/images/image_import.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// The pieces of a path below the project; "." pieces say nothing.
std::vector<std::string_view> pieces_of(std::string_view path) {
  // The pieces are views, so the text passed in has to outlive them.
  std::vector<std::string_view> pieces = slash_pieces(path);
  std::erase(pieces, std::string_view("."));
  return pieces;
}

std::string joined(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (std::string_view piece : pieces) {
    if (!text.empty()) text += '/';
    text += piece;
  }
  return text;
}

// The canonical folder's text below the canonical project, pieces joined with "/".
std::optional<std::string> text_below(const fs::path& folder, const fs::path& project) {
  // The loop below skips as many pieces as the project has, which is right only for a folder
  // inside it: "/p/site/content" below "/p/site" skips "/", "p" and "site" and leaves "content".
  if (!path_is_within(folder, project)) return std::nullopt;
  auto inner = folder.begin();
  for (auto outer = project.begin(); outer != project.end(); ++outer) ++inner;
  std::string text;
  for (; inner != folder.end(); ++inner) {
    if (inner->empty() || *inner == ".") continue;
    if (!text.empty()) text += '/';
    text += inner->native();
  }
  return text;
}

// A link destination with spaces or parentheses is only one in angle brackets (CommonMark).
std::string markdown_destination(const std::string& path) {
  return path.find_first_of(" ()") == std::string::npos ? path : "<" + path + ">";
}

}  // namespace

bool is_entry_relative_path(std::string_view path) {
  return path.starts_with("./") || path.starts_with("../");
}

Result<std::string> entry_image_folder(const ProjectFolders& folders, std::string_view entry_path) {
  using Folder = Result<std::string>;
  const RootedDir* root = nullptr;
  Result<Location> entry = safe_content_file_path(folders.content, entry_path, &root);
  if (!entry.ok()) return entry.status();
  // Both paths are canonical: the collection's folder was opened inside the project, and the
  // entry's path below it has its links replaced by their targets.
  fs::path file = root->path() / entry.value().path;
  std::optional<std::string> folder = text_below(file.parent_path(), folders.project.path());
  if (!folder) return Folder::Error("Path escapes project folder.");
  if (!is_valid_utf8(*folder)) return Folder::Error("The entry's folder has a name that is not UTF-8.");
  return Folder::Ok(std::move(*folder));
}

Result<std::string> entry_image_folder(std::string_view project_root, std::string_view entry_path) {
  Result<ProjectFolders> folders = open_project_folders(trim_whitespace(project_root));
  if (!folders.ok()) return folders.status();
  return entry_image_folder(folders.value(), entry_path);
}

std::string path_from_entry_folder(std::string_view entry_folder, std::string_view target) {
  std::vector<std::string_view> from = pieces_of(entry_folder);
  std::vector<std::string_view> to = pieces_of(target);
  // Counts the leading pieces both have in common. shared + 1 < to.size() holds back the target's
  // last piece, its file name: from "a/b" to "a/b" it stops at 1, giving "../b".
  size_t shared = 0;
  while (shared < from.size() && shared + 1 < to.size() && from[shared] == to[shared]) ++shared;
  std::string path;
  // One step up for each folder piece not shared: "content/posts/2025" and "src/assets/x.webp"
  // share none, so three.
  for (size_t i = shared; i < from.size(); ++i) path += "../";
  if (path.empty()) path = "./";
  std::vector<std::string_view> rest(to.begin() + static_cast<std::ptrdiff_t>(shared), to.end());
  return path + joined(rest);
}

std::optional<std::string> resolve_from_entry_folder(std::string_view entry_folder, std::string_view relative) {
  std::vector<std::string_view> pieces = pieces_of(entry_folder);
  for (std::string_view piece : pieces_of(relative)) {
    if (piece != "..") {
      pieces.push_back(piece);
    } else if (pieces.empty()) {
      // Refused as soon as it climbs out, even if later pieces would lead back in.
      return std::nullopt;
    } else {
      pieces.pop_back();
    }
  }
  if (pieces.empty()) return std::nullopt;
  return joined(pieces);
}

Result<SavedEntryImage> save_entry_image(std::string_view project_root, std::string_view entry_path,
                                         std::string_view target_dir, std::string_view file_name,
                                         std::string_view bytes, bool optimize) {
  using Saved = Result<SavedEntryImage>;
  Result<ProjectFolders> folders = open_project_folders(trim_whitespace(project_root));
  if (!folders.ok()) return folders.status();
  Result<std::string> entry_folder = entry_image_folder(folders.value(), entry_path);
  if (!entry_folder.ok()) return entry_folder.status();

  std::string chosen = trim_whitespace(target_dir);
  if (has_control_characters(chosen)) return Saved::Error(kControlCharacterMessage);
  while (chosen.starts_with('/')) chosen.erase(0, 1);
  while (chosen.ends_with('/')) chosen.pop_back();
  // Outer slashes are gone by now, so "/content/posts/2025/img" counts as a folder below the
  // project, and slashes alone leave an empty text that means the entry's folder.
  if (!chosen.empty() && !is_plain_folder_text(chosen)) return Saved::Error("Invalid target directory.");
  const std::string& folder = chosen.empty() ? entry_folder.value() : chosen;

  if (has_control_characters(file_name)) return Saved::Error(kControlCharacterMessage);
  // Only the last component counts, so folders in the received name cannot change where the
  // picture goes.
  std::optional<std::string_view> received = last_path_component(file_name);
  if (!received || !is_valid_utf8(*received)) return Saved::Error("Invalid file name.");

  Result<StoredImageFile> stored =
      store_image_in_folder(folders.value().project, folder, *received, bytes, optimize);
  if (!stored.ok()) return stored.status();
  // Built from the stored path, since the name may have gained a number or another extension, and
  // before that path is moved away below.
  std::string path = path_from_entry_folder(entry_folder.value(), stored.value().path);
  const std::string& stem = stored.value().name.stem;
  // path is copied, not moved, because the fragment evaluated after it still reads it.
  return Saved::Ok({path, std::move(stored.value().path), alt_text_from_file_stem(stem),
                    "![" + stem + "](" + markdown_destination(path) + ")"});
}

}  // namespace tessaline
