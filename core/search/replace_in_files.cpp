#include "core/search/replace_in_files.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>

#include "core/content/paths.h"
#include "core/safety/history.h"
#include "core/search/replace_template.h"
#include "core/search/search_pattern.h"
#include "core/support/file_io.h"
#include "core/support/log.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

// The group a template name refers to: a number when it is all digits, else a group name.
int group_of(const SearchPattern& pattern, const std::string& name) {
  if (name.empty()) return -1;
  if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int number = -1;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error == std::errc() && number <= pattern.group_count() ? number : -1;
  }
  return pattern.group_index(name);
}


}  // namespace

std::string replace_all_matches(const SearchPattern& pattern, std::string_view text,
                                std::string_view replacement, bool use_regex) {
  std::vector<TemplatePiece> pieces;
  if (use_regex) pieces = parse_replacement_template(replacement);
  std::vector<std::string_view> groups;
  std::string out;
  size_t copied_to = 0;
  size_t from = 0;
  bool matched_before = false;
  size_t last_end = 0;
  Span match;
  while (from <= text.size() && pattern.find(text, from, &match, use_regex ? &groups : nullptr)) {
    // An empty match right where the previous match ended is not a new match.
    if (match.begin == match.end && matched_before && match.begin == last_end) {
      if (match.begin >= text.size()) break;
      from = match.begin + utf8_char_length(text, match.begin);
      continue;
    }
    out.append(text.substr(copied_to, match.begin - copied_to));
    if (use_regex) {
      out += expand_replacement(pieces, [&](const std::string& name) {
        int group = group_of(pattern, name);
        return group < 0 ? std::string_view() : groups[group];
      });
    } else {
      out.append(replacement);
    }
    copied_to = match.end;
    matched_before = true;
    last_end = match.end;
    if (match.begin == match.end) {
      if (match.end >= text.size()) break;
      from = match.end + utf8_char_length(text, match.end);
    } else {
      from = match.end;
    }
  }
  out.append(text.substr(copied_to));
  return out;
}

Result<std::vector<std::string>> project_replace_in_files(std::string_view project_root,
                                                          const SearchQuery& query,
                                                          std::string_view replacement,
                                                          const std::vector<std::string>& paths) {
  using Replaced = Result<std::vector<std::string>>;
  std::vector<std::string> changed;
  if (trim_whitespace(query.query).empty() || paths.empty()) return Replaced::Ok(changed);
  auto pattern = build_search_regex(query.query, query.case_sensitive, query.whole_word,
                                    query.use_regex);
  if (!pattern.ok()) return Replaced::Error(pattern.error());

  Result<ProjectFolders> folders = open_project_folders(project_root);
  if (!folders.ok()) return Replaced::Error(folders.error());
  const RootedDir& project = folders.value().project;
  for (const std::string& relative : paths) {
    Result<Location> place = safe_content_file_path(folders.value().content, relative);
    if (!place.ok()) return Replaced::Error(place.error());
    const Location& file = place.value();
    if (!file.found) return Replaced::Error(os_error_text(ENOENT));
    Result<std::string> old_text = read_utf8_at(file.folder.get(), file.name);
    if (!old_text.ok()) return Replaced::Error(old_text.error());
    std::string new_text =
        replace_all_matches(*pattern.value(), old_text.value(), replacement, query.use_regex);
    if (new_text == old_text.value()) continue;
    Status snapshot = append_history_snapshot(project, relative, old_text.value());
    if (!snapshot.ok()) log_warning("history before replace: " + snapshot.message());
    Status written = write_atomic_at(file.folder.get(), file.name, new_text);
    if (!written.ok()) return Replaced::Error(written.message());
    changed.push_back(relative);
  }
  return Replaced::Ok(changed);
}

}  // namespace tessaline
