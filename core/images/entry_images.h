// Images an entry names relative to its own file, as Astro's image() reads them: "./cover.webp"
// beside the entry, "../../assets/x.webp" elsewhere in the project. The entry's folder is the
// folder of its real file (its collection may live anywhere the content configuration puts it).
// The commands: entry_image_folder; save_entry_image (a chosen file, beside the entry or in
// targetDir); save_entry_markdown_image (dropped bytes, always beside the entry).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/project/paths.h"
#include "core/support/result.h"

namespace tessaline {

// The folder of the entry's real file, below the project with "/" separators ("" for the
// project folder itself): the entry path goes through ContentRoots (so a glob collection's
// "content/posts/..."), and links on the way are replaced by their targets. Fails as the entry
// commands do for a path they refuse, or with
// "The entry's folder has a name that is not UTF-8.".
Result<std::string> entry_image_folder(const ProjectFolders& folders, std::string_view entry_path);
// The same from the project root's text.
Result<std::string> entry_image_folder(std::string_view project_root, std::string_view entry_path);

// "./" or "../" starts it: Astro resolves it against the entry's file.
bool is_entry_relative_path(std::string_view path);

// The path from the entry's folder to target, both below the project: "./cover.webp",
// "../assets/x.webp".
std::string path_from_entry_folder(std::string_view entry_folder, std::string_view target);

// relative joined to entry_folder with "." and ".." pieces worked out, below the project; none
// when it climbs above the project folder or ends in nothing.
std::optional<std::string> resolve_from_entry_folder(std::string_view entry_folder, std::string_view relative);

struct SavedEntryImage {
  std::string path;               // from the entry's folder: "./cover.webp"
  std::string relative_path;      // below the project, "/" separators
  std::string alt;                // readable text made from the file stem
  std::string markdown_fragment;  // ![stem](path), the path in <> when it holds spaces or ()
};

// Stores a picture for the entry at entry_path ("<collection>/<path in it>"): in target_dir
// (a folder below the project) when that is not blank, else in the entry's own folder, through
// store_image_in_folder (the first-free-name writer and optimiser of the other imports). Names
// already taken get a number, links on the way are refused. Fails with the entry's path
// problem, kControlCharacterMessage, "Invalid target directory.", "Invalid file name." or the
// system's text.
Result<SavedEntryImage> save_entry_image(std::string_view project_root, std::string_view entry_path,
                                         std::string_view target_dir, std::string_view file_name,
                                         std::string_view bytes, bool optimize);

}  // namespace tessaline
