// Path safety: the only way the strings a command receives become places on disk. A command
// opens the project folder once (open_project_dir) and reaches everything else relative to
// that open folder, so nothing a caller sends and nothing the project holds (links, odd names)
// can lead outside the project's src/content/ (or, for the trash, outside .tessaline/trash/).
//
// Which links are followed: inside the collections' folders (the listing, entries, search,
// replace) and for reads of the schema files and image previews, while they stay inside;
// src/content itself only to a folder inside the project. Links are refused everywhere the
// core writes its own files: .tessaline/ and everything in it, .gitignore, src/images/ and a
// frontmatter image's target folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/project/content_roots.h"
#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

// The project folder named by project_root (already trimmed), opened. Fails with
// kControlCharacterMessage or the system's text.
Result<RootedDir> open_project_dir(std::string_view project_root);

// The project's src/content, opened: links on the way are followed while they stay inside
// the project. Fails with "Missing or inaccessible src/content ("<joined path>"): <system
// text>" (the path quoted by quoted_text), or "src/content leads outside the project
// folder.". Its own escape message is "Path escapes content directory".
Result<RootedDir> canonical_content_root(const RootedDir& project);
// The same, its messages naming shown as the project folder.
Result<RootedDir> canonical_content_root(const RootedDir& project, const std::filesystem::path& shown);
// The same from the project root's text.
Result<RootedDir> canonical_content_root(std::string_view project_root);

// A project folder and its collections' folders, open: what the entry commands work in.
struct ProjectFolders {
  RootedDir project;
  ContentRoots content;
};
// Fails as open_project_dir or ContentRoots::open do (a missing project is reported as its
// missing src/content).
Result<ProjectFolders> open_project_folders(std::string_view project_root);

// Where a path relative to the content root leads, the only way an entry path becomes a
// place: the path is trimmed and its leading slashes dropped, a ".." piece anywhere or a
// first piece "." makes it "Invalid path", empty and later "." pieces are dropped. Links are
// followed while they stay inside the content root (a link out, or back to the root itself,
// escapes), folders that do not exist yet are allowed (the writers create them), and a
// dangling link on the way is refused, never written through. Fails with
// kControlCharacterMessage, "Empty path", "Invalid path",
// "Could not resolve path: <system text>" or "Path escapes content directory".
Result<Location> safe_content_file_path(const RootedDir& content, std::string_view relative_path);
// The same for an entry path, "<collection>/<path in it>", below its collection's folder (see
// ContentRoots::root_for); the location's path is below that folder, which goes into root when
// given.
Result<Location> safe_content_file_path(const ContentRoots& content, std::string_view relative_path,
                                        const RootedDir** root = nullptr);

// The trimmed trash id when it is one plain name, else "Invalid trash id." (or
// kControlCharacterMessage). The entry is .tessaline/trash/<id>; existence is not checked.
Result<std::string> safe_trash_entry_dir(std::string_view trash_id);

// True for one plain file name: not empty, not . or .., without /, \ or control characters.
bool is_plain_name(std::string_view name);

// True when path lies at or below folder, compared component by component (text only).
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tessaline
