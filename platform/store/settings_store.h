// The user's settings: one JSON object in one file, key to any JSON value. The interface
// reads and changes it through the shell_store_* commands; changes reach the file on save().
// Members keep their insertion order. No defaults exist, so shell_store_clear and
// shell_store_reset both empty it. A file that cannot be read (a folder, say) fails every
// operation with "Could not read settings: ..." and is left alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/support/json.h"
#include "core/support/result.h"

namespace tessaline {

// The file's name in the application data folder.
extern const char kSettingsFileName[];

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file);

  // Reads the file the first time; later calls keep what is in memory.
  Status load();
  // Reads the file again, dropping changes that were not saved. A missing file is an empty
  // store. A file that is not a JSON object is moved aside (its name gets ".damaged-<ms>")
  // and the store starts empty, so a damaged file never stops start-up or gets overwritten.
  // A file nesting deeper than kMaxJsonDepth counts as damaged.
  Status reload();
  // Writes the whole object atomically (creating the folder when needed), indented.
  Status save();

  // The operations below load the file first when that has not happened yet.
  Result<std::optional<Json>> get(const std::string& key);
  Status set(const std::string& key, Json value);
  Result<bool> has(const std::string& key);
  // Answers whether the key was there.
  Result<bool> remove(const std::string& key);
  Status clear();
  Result<std::vector<std::string>> keys();
  Result<Json> values();   // array of values, in key order
  Result<Json> entries();  // array of [key, value] pairs
  Result<size_t> length();

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  Json values_ = Json::object();
  bool loaded_ = false;
};

}  // namespace tessaline
