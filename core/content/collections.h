// Collections (those the content configuration declares, and the folders directly in
// src/content) and the entries below them.
//
// The walk reads each folder with getdents64 into one buffer kept per depth (names are views
// into it, one openat per folder, a string only for an entry that is listed), and the
// collections, being separate walks, are shared out between the command's thread and a
// second one. Each walk is separate, so no collection's listing depends on another's: a link
// into another collection lists those files in both. Measured by content_bench against find
// at 1,000, 10,000 and 50,000 entries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

struct ContentFile {
  std::string path;  // the entry path <collection>/<rest>, / separators: blog/2024/post.md
  std::string name;  // post.md
};

struct ContentCollection {
  std::string name;
  std::vector<ContentFile> files;  // sorted by path, byte order
  std::string folder;              // a configured collection's, below the project: "content/posts"
  std::string pattern;             // the glob() pattern its entries match; empty for all
  std::string loader;              // the loader of a configured collection ("glob", "file")
  std::string problem;             // why its entries cannot be edited here; empty when they can
};

// True when the extension of the path's last piece is md or mdx in any ASCII letter case.
bool is_md_extension(std::string_view path);

// Every entry file of a collection (a folder directly in the content root), links followed
// where they stay inside the content root, sorted by path. Within one walk each real folder is
// entered once (by device and inode), so a link back to an ancestor or to a folder already
// walked is skipped; a folder's items are visited in byte order of their names, so which of two
// routes to one folder is listed does not depend on the file system. Folders that cannot be
// read are skipped; a link that leads outside the content root, or nowhere, is not listed; a
// link to a file is listed under its own path.
// Fails when the collection is not a folder inside the content root.
Result<std::vector<ContentFile>> walk_md_files(const RootedDir& content, const std::string& collection);

// Every collection with its entries, sorted by name (byte order: Zeta before alpha). A
// collection the content configuration declares takes its entries from its glob() folder,
// those its pattern matches; one it declares with another loader, or whose folder cannot be
// used, is listed without entries and with its problem. Other collections are the folders
// directly in src/content (empty and dot-named ones too, but none whose name or folder a
// configured collection takes); files lying directly in src/content are not listed. Names
// that are not valid UTF-8 are shown with U+FFFD. A configuration that cannot be read is one
// more item, named after its file, with its problem.
Result<std::vector<ContentCollection>> list_content_entries(std::string_view project_root);

// Always makes src/content/<name>, even when the configuration declares collections (the
// configuration itself is never written).
Status create_content_collection(std::string_view project_root, std::string_view collection_name);

// Moves the collection folder, with everything in it, into the trash. A configured collection
// is refused (its folder is the configuration's), and so is a link to src/content itself
// ("Path escapes content directory."), which would move the whole content folder.
Status delete_content_collection(std::string_view project_root, std::string_view collection_name);

}  // namespace tessaline
