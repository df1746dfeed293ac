/*
 * Turns caller-supplied strings into paths under a project's src/content, or under
 * .tessaline/trash for trash ids. An entry path is first checked as text, which refuses `..`
 * pieces, and then on disk: the candidate, or its nearest existing ancestor, is canonicalised and
 * compared with the content root. That root is resolved before anything else, because the
 * comparison goes by components and needs both sides free of links. A trash id is checked as text
 * alone.
 */
#include "core/content/paths.h"

#include <optional>
#include <system_error>
#include <vector>

#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using PathResult = Result<fs::path>;

// The pieces of a relative path between its slashes, or nothing when a piece is `..` or the
// path starts with a `.` piece. Empty pieces and `.` pieces after the first are dropped.
std::optional<std::vector<std::string_view>> plain_pieces(std::string_view relative) {
  std::vector<std::string_view> pieces;
  bool first = true;
  while (!relative.empty()) {
    size_t slash = relative.find('/');
    // Without a slash the count is npos, so substr takes all that is left and the next line ends
    // the loop.
    std::string_view piece = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (piece.empty()) continue;
    if (piece == "..") return std::nullopt;
    if (piece == ".") {
      // Only a kept piece clears `first`, so `./a` is refused while `a/./b` gives `a`, `b`.
      if (first) return std::nullopt;
      continue;
    }
    first = false;
    pieces.push_back(piece);
  }
  return pieces;
}

// Whether anything is at path, links not followed: a dangling link counts as present, so it is
// resolved (and refused) rather than written through.

// Canonicalises an existing path and checks that it stays inside the content root.
PathResult resolve_inside(const fs::path& existing, const fs::path& content_root) {
  std::error_code error;
  // Canonicalising needs every component to exist, so a dangling link fails here, before the
  // containment check.
  fs::path canonical = fs::canonical(existing, error);
  if (error) return PathResult::Error("Could not resolve path: " + os_error_text(error));
  if (!path_is_within(canonical, content_root)) {
    return PathResult::Error("Path escapes content directory");
  }
  return PathResult::Ok(canonical);
}

}  // namespace

bool path_is_within(const fs::path& path, const fs::path& folder) {
  auto inner = path.begin();
  // `/a` against `/a/content` runs out first and fails; equal paths pass. A folder ending in a
  // slash has an empty last component, so pass it without one.
  for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
    if (inner == path.end() || *inner != *outer) return false;
  }
  return true;
}

PathResult canonical_content_root(std::string_view project_root) {
  fs::path joined = fs::path(project_root) / "src" / "content";
  std::error_code error;
  fs::path canonical = fs::canonical(joined, error);
  if (error) {
    return PathResult::Error("Missing or inaccessible src/content (" + quoted_text(joined.string()) +
                             "): " + os_error_text(error));
  }
  return PathResult::Ok(canonical);
}

PathResult safe_content_file_path(std::string_view project_root, std::string_view relative_path) {
  PathResult root = canonical_content_root(project_root);
  if (!root.ok()) return root;
  const fs::path& content_root = root.value();

  std::string trimmed = trim_whitespace(relative_path);
  // The view and the pieces cut from it point into `trimmed`, which must outlive them.
  std::string_view remainder = trimmed;
  while (!remainder.empty() && remainder.front() == '/') remainder.remove_prefix(1);
  if (remainder.empty()) return PathResult::Error("Empty path");

  auto pieces = plain_pieces(remainder);
  if (!pieces || pieces->empty()) return PathResult::Error("Invalid path");
  fs::path candidate = content_root;
  // Appending an absolute path would replace the candidate; pieces hold no slash, so each one only
  // extends it.
  for (std::string_view piece : *pieces) candidate /= piece;

  if (anything_at(candidate)) return resolve_inside(candidate, content_root);

  // For `blog/new-folder/post.md` with no `new-folder`, the walk stops at `blog` and resolves
  // that.
  for (fs::path ancestor = candidate.parent_path();; ancestor = ancestor.parent_path()) {
    if (anything_at(ancestor)) {
      PathResult resolved = resolve_inside(ancestor, content_root);
      if (!resolved.ok()) return resolved;
      // The candidate is returned, not the resolved ancestor, so links in its existing part stay
      // unresolved.
      return PathResult::Ok(candidate);
    }
    // The filesystem root is its own parent, which ends the walk.
    if (ancestor == ancestor.parent_path()) return PathResult::Error("Invalid path");
  }
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

PathResult safe_trash_entry_dir(std::string_view project_root, std::string_view trash_id) {
  std::string id = trim_whitespace(trash_id);
  // Checked after trimming, so ` .. ` is refused too.
  if (!is_plain_name(id)) return PathResult::Error("Invalid trash id.");
  return PathResult::Ok(fs::path(project_root) / ".tessaline" / "trash" / id);
}

}  // namespace tessaline
