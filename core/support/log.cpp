/*
 * Sends a warning to standard error first, then appends it to a file, so a file that cannot be
 * opened costs only the second copy.
 */
#include "core/support/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

#include "core/support/app_data.h"

namespace tessaline {
namespace {

// "2026-12-15T12:00:00Z".
std::string utc_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

void log_warning(std::string_view line) {
  static std::mutex mutex;
  // Held to the end, so lines from several threads keep one order in both places.
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "tessaline: %.*s\n", static_cast<int>(line.size()), line.data());
  std::error_code error;
  std::filesystem::path folder = app_data_dir();
  // The error goes unread: without the folder, fopen fails and the branch is skipped.
  std::filesystem::create_directories(folder, error);
  if (FILE* log = std::fopen((folder / "tessaline.log").c_str(), "ae")) {
    std::fprintf(log, "%s %.*s\n", utc_time_now().c_str(), static_cast<int>(line.size()),
                 line.data());
    std::fclose(log);
  }
}

}  // namespace tessaline
