// Whole-file reads and writes that report failures in the operating system's words.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The file's bytes, or the operating system's error text.
Result<std::string> read_file(const std::filesystem::path& path);

// Creates or truncates the file and writes data to it (a plain overwrite, not atomic).
Status write_file(const std::filesystem::path& path, std::string_view data);

}  // namespace tessaline
