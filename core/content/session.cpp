#include "core/content/session.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/project/paths.h"
#include "core/safety/trash.h"
#include "core/support/clock.h"
#include "core/support/file_io.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr std::string_view kTrashLine = ".tessaline/trash/";
constexpr std::string_view kHistoryLine = ".tessaline/history/";

// Read as bytes, so a file that is not UTF-8 is still completed. A link at .gitignore is
// refused rather than written through; a FIFO or folder there is refused too.
Status ensure_gitignore(const RootedDir& root) {
  std::string old_text;
  if (stat_at(root.fd(), ".gitignore")) {
    Result<UniqueFd> file = open_regular_at(root.fd(), ".gitignore");
    if (!file.ok()) return file.status();
    Status read = read_fd_into(file.value().get(), &old_text);
    if (!read.ok()) return read;
  }
  std::optional<std::string> new_text = gitignore_with_safety_lines(old_text);
  if (!new_text) return Status::Ok();
  return write_atomic_at(root.fd(), ".gitignore", *new_text);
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
  if (has_control_characters(project_root)) return Status::Error(kControlCharacterMessage);
  if (project_root.empty() || !directory_exists(fs::path(project_root))) {
    return Status::Error("Project root is not a directory.");
  }
  Result<RootedDir> root = open_project_dir(project_root);
  if (!root.ok()) return root.status();
  Status gitignore = ensure_gitignore(root.value());
  if (!gitignore.ok()) return gitignore;
  sweep_expired_trash(root.value(), now_ms());
  return Status::Ok();
}

}  // namespace tessaline
