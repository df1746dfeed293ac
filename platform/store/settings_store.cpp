/*
 * Keeps the settings in memory as one JSON object; the disk is touched only through reload() and
 * save(). The operations call load() first, which reads the file until one read has succeeded and
 * does nothing after that. A failed first read is therefore reported to the caller and tried again
 * by the next operation.
 */
#include "platform/store/settings_store.h"

#include <system_error>

#include "core/support/clock.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"

namespace fs = std::filesystem;

namespace tessaline {

const char kSettingsFileName[] = "tessaline-settings.json";

namespace {

// Keeps a damaged file for the user to look at, under a name no later save touches.
Status move_aside(const fs::path& file) {
  // The new name only adds a suffix, so the file stays in its own folder and the rename never has
  // to cross file systems.
  fs::path aside = file;
  aside += ".damaged-" + std::to_string(now_ms());
  std::error_code error;
  fs::rename(file, aside, error);
  if (error) return Status::Error("Could not move the damaged settings file aside: " + os_error_text(error));
  return Status::Ok();
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

Status SettingsStore::load() { return loaded_ ? Status::Ok() : reload(); }

Status SettingsStore::reload() {
  if (!anything_at(file_)) {
    values_ = Json::object();
    loaded_ = true;
    return Status::Ok();
  }
  Result<std::string> text = read_file(file_);
  if (!text.ok()) return Status::Error("Could not read settings: " + text.error());
  // Nested too deep to handle safely counts as damaged, like text that is not JSON.
  Json parsed = json_depth_within(text.value()) ? Json::parse(text.value(), nullptr, false)
                                                : Json(Json::value_t::discarded);
  // With exceptions off, parse answers a discarded value for bad text. Valid JSON such as [1, 2]
  // is turned away as well, since the store needs keys.
  if (parsed.is_discarded() || !parsed.is_object()) {
    // If the move fails on a first load, loaded_ stays false, so a later save() tries the load
    // again and does not write over the damaged file.
    Status moved = move_aside(file_);
    if (!moved.ok()) return moved;
    parsed = Json::object();
  }
  values_ = std::move(parsed);
  loaded_ = true;
  return Status::Ok();
}

Status SettingsStore::save() {
  // Without this load, saving a store that was never read would replace the file with the empty
  // initial object.
  Status loaded = load();
  if (!loaded.ok()) return loaded;
  Status written = write_atomic(file_, values_.dump(2));
  if (!written.ok()) return Status::Error("Could not save settings: " + written.error());
  return Status::Ok();
}

Result<std::optional<Json>> SettingsStore::get(const std::string& key) {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  auto found = values_.find(key);
  // A missing key is a success holding nullopt, which keeps it apart from a failed load.
  if (found == values_.end()) return Result<std::optional<Json>>::Ok(std::nullopt);
  return Result<std::optional<Json>>::Ok(*found);
}

Status SettingsStore::set(const std::string& key, Json value) {
  Status loaded = load();
  if (!loaded.ok()) return loaded;
  // A new key goes to the end; an existing key keeps its place and gets the new value.
  values_[key] = std::move(value);
  return Status::Ok();
}

Result<bool> SettingsStore::has(const std::string& key) {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  return Result<bool>::Ok(values_.contains(key));
}

Result<bool> SettingsStore::remove(const std::string& key) {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  return Result<bool>::Ok(values_.erase(key) > 0);
}

Status SettingsStore::clear() {
  // Clearing needs the load too: an unreadable file is reported here, and a damaged one is moved
  // aside before the store is emptied.
  Status loaded = load();
  if (!loaded.ok()) return loaded;
  values_ = Json::object();
  return Status::Ok();
}

Result<std::vector<std::string>> SettingsStore::keys() {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  std::vector<std::string> names;
  for (const auto& [key, value] : values_.items()) names.push_back(key);
  return Result<std::vector<std::string>>::Ok(std::move(names));
}

Result<Json> SettingsStore::values() {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  Json list = Json::array();
  // The same walk as in keys() and entries(), so position i means the same member in all three
  // until the store changes.
  for (const auto& [key, value] : values_.items()) list.push_back(value);
  return Result<Json>::Ok(std::move(list));
}

Result<Json> SettingsStore::entries() {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  Json list = Json::array();
  for (const auto& [key, value] : values_.items()) list.push_back(Json::array({key, value}));
  return Result<Json>::Ok(std::move(list));
}

Result<size_t> SettingsStore::length() {
  Status loaded = load();
  if (!loaded.ok()) return loaded.status();
  return Result<size_t>::Ok(values_.size());
}

}  // namespace tessaline
