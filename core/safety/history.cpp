#include "core/safety/history.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/os_error.h"
#include "core/support/sha256.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

fs::path history_root(std::string_view project_root) {
  return fs::path(project_root) / ".tessaline" / "history";
}

fs::path entry_history_dir(std::string_view project_root, std::string_view relative_path) {
  return history_root(project_root) / hash_rel_path(relative_path);
}

fs::path version_file(const fs::path& folder, int64_t timestamp) {
  return folder / (std::to_string(timestamp) + ".md");
}


// The records of an index, or none when the index is missing, not JSON or of another shape:
// the next snapshot then starts a fresh index.
Result<SortedJson> load_records_for_append(const fs::path& index) {
  SortedJson records = SortedJson::array();
  if (!regular_file_exists(index)) return Result<SortedJson>::Ok(records);
  Result<std::string> text = read_utf8_file(index);
  if (!text.ok()) return Result<SortedJson>::Error(text.error());
  Result<SortedJson> parsed = parse_json(text.value());
  if (parsed.ok() && parsed.value().is_object()) {
    auto versions = parsed.value().find("versions");
    if (versions != parsed.value().end() && versions->is_array()) records = *versions;
  }
  return Result<SortedJson>::Ok(records);
}


}  // namespace

std::string hash_rel_path(std::string_view relative_path) { return sha256_hex(relative_path); }

Status append_history_snapshot(std::string_view project_root, std::string_view relative_path,
                               std::string_view content, int64_t now) {
  fs::path folder = entry_history_dir(project_root, relative_path);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Status::Error(os_error_text(error));

  // A version file of this millisecond already exists when two snapshots land in one
  // millisecond; overwriting it would lose the earlier text, so take the next free one.
  int64_t timestamp = now;
  while (fs::exists(fs::symlink_status(version_file(folder, timestamp), error))) ++timestamp;
  Status written = write_file(version_file(folder, timestamp), content);
  if (!written.ok()) return written;

  fs::path index = folder / "index.json";
  Result<SortedJson> records = load_records_for_append(index);
  if (!records.ok()) return records.status();
  SortedJson& list = records.value();
  list.push_back(SortedJson{{"size", content.size()}, {"timestamp", timestamp}});

  if (list.size() > kHistoryVersionsKept) {
    size_t cut = list.size() - kHistoryVersionsKept;
    for (size_t i = 0; i < cut; ++i) {
      const SortedJson& record = list[i];
      if (!record.is_object()) continue;
      auto stamp = record.find("timestamp");
      if (stamp != record.end() && is_int64(*stamp)) {
        fs::remove(version_file(folder, stamp->get<int64_t>()), error);  // errors ignored
      }
    }
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  // Replaced in one step: a process killed mid-write must not leave an empty index, which
  // would drop every earlier version from the list.
  return write_atomic(index, to_metadata_text(SortedJson{{"versions", list}}));
}

Result<std::vector<HistoryVersion>> list_file_history(std::string_view project_root,
                                                      std::string_view relative_path) {
  using Listed = Result<std::vector<HistoryVersion>>;
  fs::path index = entry_history_dir(project_root, relative_path) / "index.json";
  std::vector<HistoryVersion> versions;
  if (!regular_file_exists(index)) return Listed::Ok(versions);
  Result<std::string> text = read_utf8_file(index);
  if (!text.ok()) return Listed::Error(text.error());
  Result<SortedJson> parsed = parse_json(text.value());
  if (!parsed.ok()) return Listed::Error(parsed.error());
  const SortedJson& root = parsed.value();
  if (!root.is_object() || !root.contains("versions") || !root["versions"].is_array()) {
    return Listed::Ok(versions);
  }
  for (const SortedJson& record : root["versions"]) {
    HistoryVersion version;
    if (record.is_object()) {
      auto stamp = record.find("timestamp");
      if (stamp != record.end() && is_int64(*stamp)) version.timestamp = stamp->get<int64_t>();
      auto size = record.find("size");
      if (size != record.end() && size->is_number_integer() &&
          (size->is_number_unsigned() || size->get<int64_t>() >= 0)) {
        version.size = size->get<uint64_t>();
      }
    }
    versions.push_back(version);
  }
  std::stable_sort(versions.begin(), versions.end(),
                   [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
  return Listed::Ok(versions);
}

Result<std::string> read_file_history(std::string_view project_root,
                                      std::string_view relative_path, int64_t timestamp) {
  return read_utf8_file(version_file(entry_history_dir(project_root, relative_path), timestamp));
}

Status clear_file_history(std::string_view project_root,
                          const std::optional<std::string>& relative_path) {
  if (!relative_path) return empty_folder(history_root(project_root));
  fs::path folder = entry_history_dir(project_root, *relative_path);
  return directory_exists(folder) ? remove_tree(folder) : Status::Ok();
}

}  // namespace tessaline
