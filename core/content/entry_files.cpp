#include "core/content/entry_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/content/collections.h"
#include "core/content/paths.h"
#include "core/safety/history.h"
#include "core/support/file_io.h"
#include "core/support/log.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// Lines as a line reader sees them: split at \n, a \r right before it removed too, and no
// empty line after a final \n.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string join_lines(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  std::string joined;
  for (size_t i = from; i < to; ++i) {
    if (i > from) joined += '\n';
    joined.append(lines[i]);
  }
  return joined;
}

bool is_fence(std::string_view line) { return trim_whitespace(line) == "---"; }



std::string already_exists(std::string_view relative_path) {
  return "A file already exists at " + trim_whitespace(relative_path) +
         ". Choose a different name.";
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  out.append(text, start);
  text.swap(out);
}

}  // namespace

MarkdownParts split_frontmatter(std::string_view text) {
  MarkdownParts none{{}, std::string(text), std::nullopt};
  std::string_view trimmed_start = trim_leading_whitespace(text);
  if (trimmed_start.substr(0, 3) != "---") return none;
  std::vector<std::string_view> lines = split_lines(trimmed_start);
  if (lines.empty() || !is_fence(lines[0])) return none;
  for (size_t close = 1; close < lines.size(); ++close) {
    if (is_fence(lines[close])) {
      return {join_lines(lines, 1, close), join_lines(lines, close + 1, lines.size()),
              std::nullopt};
    }
  }
  return none;
}

std::string_view line_ending_of(std::string_view text) {
  size_t crlf = 0;
  size_t lf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (i > 0 && text[i - 1] == '\r') {
      ++crlf;
    } else {
      ++lf;
    }
  }
  return crlf > lf ? "\r\n" : "\n";
}

std::string adapt_line_endings(std::string_view old_text, std::string_view new_text) {
  const std::string_view ending = line_ending_of(old_text);
  const bool old_ends_with_newline = !old_text.empty() && old_text.back() == '\n';

  std::string text(new_text);
  replace_all(text, "\r\n", "\n");
  if (ending == "\r\n") replace_all(text, "\n", "\r\n");
  if (!old_ends_with_newline) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
      text.resize(text.size() - 2);
    } else if (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
  } else if (text.empty() || text.back() != '\n') {
    text.append(ending);
  }
  return text;
}

Result<MarkdownParts> read_content_file(std::string_view project_root,
                                        std::string_view relative_path) {
  Result<fs::path> path = safe_content_file_path(project_root, relative_path);
  if (!path.ok()) return Result<MarkdownParts>::Error(path.error());
  Result<StampedText> file = read_utf8_file_stamped(path.value());
  if (!file.ok()) return Result<MarkdownParts>::Error(file.error());
  MarkdownParts parts = split_frontmatter(file.value().text);
  parts.mtime_ms = file.value().mtime_ms;
  return Result<MarkdownParts>::Ok(std::move(parts));
}

Result<SaveResult> write_content_file(std::string_view project_root,
                                      std::string_view relative_path, std::string_view content,
                                      std::optional<int64_t> expected_mtime_ms) {
  using Saved = Result<SaveResult>;
  Result<fs::path> resolved = safe_content_file_path(project_root, relative_path);
  if (!resolved.ok()) return Saved::Error(resolved.error());
  const fs::path& path = resolved.value();
  if (!is_md_extension(path)) return Saved::Error("Only .md and .mdx files can be written.");

  std::string text(content);
  if (regular_file_exists(path)) {
    if (expected_mtime_ms) {
      Result<int64_t> current = file_mtime_ms(path);
      if (!current.ok()) return Saved::Error(current.error());
      if (current.value() != *expected_mtime_ms) {
        Result<std::string> theirs = read_utf8_file(path);
        if (!theirs.ok()) return Saved::Error(theirs.error());
        return Saved::Ok({false, std::nullopt, true, std::move(theirs.value())});
      }
    }
    Result<std::string> old_text = read_utf8_file(path);
    if (!old_text.ok()) return Saved::Error(old_text.error());
    Status snapshot = append_history_snapshot(project_root, relative_path, old_text.value());
    if (!snapshot.ok()) log_warning("history snapshot: " + snapshot.message());
    text = adapt_line_endings(old_text.value(), content);
  }
  Result<int64_t> stamp = write_atomic_stamped(path, text);
  if (!stamp.ok()) return Saved::Error(stamp.error());
  return Saved::Ok({true, stamp.value(), false, std::nullopt});
}

Status create_content_file(std::string_view project_root, std::string_view relative_path,
                           std::string_view content) {
  Result<fs::path> path = safe_content_file_path(project_root, relative_path);
  if (!path.ok()) return path.status();
  if (!is_md_extension(path.value())) return Status::Error("Only .md and .mdx files can be created.");
  if (anything_at(path.value())) return Status::Error(already_exists(relative_path));
  return write_atomic(path.value(), content);
}

Status rename_content_file(std::string_view project_root, std::string_view from_path,
                           std::string_view to_path) {
  Result<fs::path> from = safe_content_file_path(project_root, from_path);
  if (!from.ok()) return from.status();
  if (!regular_file_exists(from.value())) return Status::Error("Source file does not exist.");
  Result<fs::path> to = safe_content_file_path(project_root, to_path);
  if (!to.ok()) return to.status();
  if (!is_md_extension(to.value())) return Status::Error("Only .md and .mdx files are allowed.");
  if (anything_at(to.value())) return Status::Error(already_exists(to_path));
  std::error_code error;
  fs::create_directories(to.value().parent_path(), error);
  if (error) return Status::Error(os_error_text(error));
  fs::rename(from.value(), to.value(), error);
  if (error) return Status::Error("Rename failed: " + os_error_text(error));
  return Status::Ok();
}

Result<TrashEntry> delete_content_file(std::string_view project_root,
                                       std::string_view relative_path) {
  Result<fs::path> path = safe_content_file_path(project_root, relative_path);
  if (!path.ok()) return Result<TrashEntry>::Error(path.error());
  if (!regular_file_exists(path.value())) return Result<TrashEntry>::Error("File does not exist.");
  return move_path_to_trash(project_root, path.value(), relative_path);
}

}  // namespace tessaline
