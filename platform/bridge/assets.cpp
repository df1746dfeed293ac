/*
 * Derives both candidates from the executable's path in /proc/self/exe: /opt/t/bin/app gives
 * /opt/t/bin/ui, then /opt/t/share/tessaline/ui. Failed lookups set an error code instead of
 * throwing.
 */
#include "platform/bridge/assets.h"

#include <system_error>

namespace fs = std::filesystem;

namespace tessaline {

fs::path find_ui_assets() {
  std::error_code error;
  fs::path exe_dir = fs::read_symlink("/proc/self/exe", error).parent_path();
  fs::path beside = exe_dir / "ui";
  fs::path installed = exe_dir.parent_path() / "share" / "tessaline" / "ui";
  for (const fs::path& candidate : {beside, installed}) {
    if (fs::is_regular_file(candidate / "index.html", error)) return candidate;
  }
  return beside;
}

}  // namespace tessaline
