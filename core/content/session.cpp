#include "core/content/session.h"

#include <filesystem>

#include "core/safety/trash.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr std::string_view kTrashLine = ".tessaline/trash/";
constexpr std::string_view kHistoryLine = ".tessaline/history/";

Status ensure_gitignore(const fs::path& root) {
  fs::path gitignore = root / ".gitignore";
  std::string old_text;
  if (regular_file_exists(gitignore)) {
    Result<std::string> read = read_file(gitignore);
    if (!read.ok()) return read.status();
    old_text = std::move(read.value());
  }
  std::optional<std::string> new_text = gitignore_with_safety_lines(old_text);
  if (!new_text) return Status::Ok();
  return write_file(gitignore, *new_text);
}

}  // namespace

std::optional<std::string> gitignore_with_safety_lines(std::string_view old_text) {
  // A mention anywhere counts, even inside a longer line or a comment.
  bool has_trash = old_text.find(kTrashLine) != std::string_view::npos;
  bool has_history = old_text.find(kHistoryLine) != std::string_view::npos;
  if (has_trash && has_history) return std::nullopt;
  std::string text(old_text);
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!has_trash) (text += kTrashLine) += '\n';
  if (!has_history) (text += kHistoryLine) += '\n';
  return text;
}

Status tessaline_session_init(std::string_view project_root) {
  fs::path root(project_root);
  if (project_root.empty() || !directory_exists(root)) {
    return Status::Error("Project root is not a directory.");
  }
  Status gitignore = ensure_gitignore(root);
  if (!gitignore.ok()) return gitignore;
  sweep_expired_trash(project_root, now_ms());
  return Status::Ok();
}

}  // namespace tessaline
