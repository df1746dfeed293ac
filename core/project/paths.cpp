/*
 * Turns text from a caller into opened folders and into locations below them. Text is checked and
 * cleaned before it touches the disk, and the lookup itself then goes through an already opened
 * RootedDir, which decides about links. Entry paths pass through one shared cleaning step whether
 * they are resolved below a single content root or below the root their collection selects.
 * Failures travel back as message text in a Result.
 */
#include "core/project/paths.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// The pieces of a relative path between its slashes, or nothing when a piece is `..` or the
// path starts with a `.` piece. Empty pieces and `.` pieces after the first are dropped.
std::optional<std::vector<std::string_view>> plain_pieces(std::string_view relative) {
  std::vector<std::string_view> pieces;
  // Stays true until a named piece is kept, so "./a" is refused while "a/./b" gives "a" and "b".
  bool first = true;
  while (!relative.empty()) {
    size_t slash = relative.find('/');
    std::string_view piece = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (piece.empty()) continue;
    if (piece == "..") return std::nullopt;
    if (piece == ".") {
      if (first) return std::nullopt;
      continue;
    }
    first = false;
    pieces.push_back(piece);
  }
  return pieces;
}

std::string missing_content_root(const fs::path& project, const std::string& reason) {
  fs::path joined = project / "src" / "content";
  return "Missing or inaccessible src/content (" + quoted_text(joined.native()) + "): " + reason;
}

// The content root below project; messages name it below shown (the root as the caller gave it).
Result<RootedDir> content_root_below(const RootedDir& project, const fs::path& shown) {
  using Opened = Result<RootedDir>;
  LocateFailure why;
  Result<std::optional<RootedDir>> opened = project.open_existing_dir("src/content", Links::kFollowInside, &why);
  // why is looked at before opened, because only it tells a system failure, whose code supplies
  // the text, from a path that leads outside. A plain absence is neither: it arrives below as a
  // success without a folder and is given the ENOENT text.
  if (why.kind == LocateFailure::kSystem) {
    return Opened::Error(missing_content_root(shown, os_error_text(why.code)));
  }
  if (why.kind != LocateFailure::kNone) return Opened::Error("src/content leads outside the project folder.");
  if (!opened.ok()) return Opened::Error(missing_content_root(shown, opened.error()));
  if (!opened.value()) return Opened::Error(missing_content_root(shown, os_error_text(ENOENT)));
  RootedDir content = std::move(*opened.value());
  content.set_escape_message("Path escapes content directory");
  return Opened::Ok(std::move(content));
}

}  // namespace

Result<RootedDir> open_project_dir(std::string_view project_root) {
  return RootedDir::open(fs::path(project_root));
}

Result<RootedDir> canonical_content_root(const RootedDir& project) {
  return content_root_below(project, project.path());
}

Result<RootedDir> canonical_content_root(const RootedDir& project, const fs::path& shown) {
  return content_root_below(project, shown);
}

Result<RootedDir> canonical_content_root(std::string_view project_root) {
  if (has_control_characters(project_root)) return Result<RootedDir>::Error(kControlCharacterMessage);
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return Result<RootedDir>::Error(missing_content_root(fs::path(project_root), project.error()));
  return content_root_below(project.value(), fs::path(project_root));
}

Result<ProjectFolders> open_project_folders(std::string_view project_root) {
  using Opened = Result<ProjectFolders>;
  if (has_control_characters(project_root)) return Opened::Error(kControlCharacterMessage);
  Result<RootedDir> project = open_project_dir(project_root);
  if (!project.ok()) return Opened::Error(missing_content_root(fs::path(project_root), project.error()));
  Result<ContentRoots> content = ContentRoots::open(project.value(), fs::path(project_root));
  if (!content.ok()) return content.status();
  // project is moved only now, since ContentRoots::open still needed it above.
  return Opened::Ok({std::move(project.value()), std::move(content.value())});
}

namespace {

// The relative path with empty and "." pieces dropped, or the reason it is no path at all.
Result<std::string> cleaned_relative_path(std::string_view relative_path) {
  using Cleaned = Result<std::string>;
  // Trimming comes before the control character check, so whatever it removes at the ends is not
  // held against the path.
  std::string trimmed = trim_whitespace(relative_path);
  if (has_control_characters(trimmed)) return Cleaned::Error(kControlCharacterMessage);
  std::string_view remainder = trimmed;
  while (!remainder.empty() && remainder.front() == '/') remainder.remove_prefix(1);
  if (remainder.empty()) return Cleaned::Error("Empty path");

  // The pieces are views into trimmed, which must stay alive and unchanged until they are joined
  // below.
  auto pieces = plain_pieces(remainder);
  if (!pieces || pieces->empty()) return Cleaned::Error("Invalid path");
  std::string cleaned;
  for (std::string_view piece : *pieces) {
    if (!cleaned.empty()) cleaned += '/';
    cleaned.append(piece);
  }
  return Cleaned::Ok(std::move(cleaned));
}

// Success does not mean that the entry exists; the location's found flag tells that.
Result<Location> locate_inside(const RootedDir& root, const std::string& cleaned) {
  Result<Location> place = root.locate(cleaned, Links::kFollowInside);
  // A link back to the root itself names no entry inside it.
  if (place.ok() && place.value().name.empty()) return Result<Location>::Error("Path escapes content directory");
  return place;
}

}  // namespace

Result<Location> safe_content_file_path(const RootedDir& content, std::string_view relative_path) {
  Result<std::string> cleaned = cleaned_relative_path(relative_path);
  if (!cleaned.ok()) return cleaned.status();
  return locate_inside(content, cleaned.value());
}

Result<Location> safe_content_file_path(const ContentRoots& content, std::string_view relative_path,
                                        const RootedDir** root_out) {
  // Cleaning must come before root_for, which takes the text up to the first slash as the
  // collection's name. "/post//a.md" becomes "post/a.md"; if post is a glob collection, inside is
  // then "a.md", otherwise it stays "post/a.md".
  Result<std::string> cleaned = cleaned_relative_path(relative_path);
  if (!cleaned.ok()) return cleaned.status();
  std::string inside;
  Result<const RootedDir*> root = content.root_for(cleaned.value(), &inside);
  if (!root.ok()) return root.status();
  // Set before the lookup, so the caller may get a root even when locating fails. It points into
  // content and must not outlive it.
  if (root_out != nullptr) *root_out = root.value();
  return locate_inside(*root.value(), inside);
}

// Whole components are compared, so "src/content2" is not within "src/content", and a path is
// within itself. Nothing is resolved: "a/b/../c" counts as within "a/b". A folder ending in a
// slash has an empty last component, so "a/b" is not within "a/".
bool path_is_within(const fs::path& path, const fs::path& folder) {
  auto inner = path.begin();
  for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
    // The end check must come first, as inner cannot be dereferenced once path has run out.
    if (inner == path.end() || *inner != *outer) return false;
  }
  return true;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos && !has_control_characters(name);
}

Result<std::string> safe_trash_entry_dir(std::string_view trash_id) {
  std::string id = trim_whitespace(trash_id);
  // is_plain_name refuses control characters too; testing them first gives them their own message.
  if (has_control_characters(id)) return Result<std::string>::Error(kControlCharacterMessage);
  if (!is_plain_name(id)) return Result<std::string>::Error("Invalid trash id.");
  return Result<std::string>::Ok(std::move(id));
}

}  // namespace tessaline
