/*
 * Builds the data folder's path from the environment on each call, without creating the folder.
 */
#include "core/support/app_data.h"

#include <cstdlib>

namespace tessaline {

std::filesystem::path app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // An empty or relative value falls through to HOME.
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "/") / ".local" / "share";
  }
  return base / "com.tessaline.editor";
}

}  // namespace tessaline
