/*
 * Builds the small HTML page that forwards a browser to the bridge's address, picks a folder for
 * it, and writes and removes it. The folder and the address are the caller's to pass in, and the
 * path answered by the write is what the removal later needs, since nothing is remembered here.
 */
#include "platform/bridge/launch_page.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/support/app_data.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/unique_fd.h"

namespace fs = std::filesystem;

namespace tessaline {

std::string launch_page_html(std::string_view url) {
  // The address is the bridge's own (digits and lowercase hex), so it needs no escaping.
  std::string address(url);
  return "<!doctype html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>Tessaline</title>\n<meta http-equiv=\"refresh\" content=\"0; url=" + address + "\">\n"
         "<script>location.replace(\"" + address + "\");</script>\n"
         "<p>Opening Tessaline…</p>\n";
}

fs::path launch_page_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // An unset, empty or relative value falls through to the application data folder. The error_code
  // overload makes a failed lookup count as false instead of throwing.
  if (runtime != nullptr && runtime[0] == '/' && fs::is_directory(runtime, error)) return runtime;
  return app_data_dir();
}

Result<fs::path> write_launch_page(const fs::path& folder, std::string_view url) {
  using Written = Result<fs::path>;
  std::error_code error;
  fs::create_directories(folder, error);
  UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return Written::Error(folder.string() + ": " + os_error_text(errno));
  const std::string name = "tessaline-open-" + std::to_string(::getpid()) + ".html";
  ::unlinkat(dir.get(), name.c_str(), 0);  // left by an earlier process with our number
  // Both the removal and the creation go through dir, so they act on the same directory even if
  // the folder's path is renamed in between.
  Status written = write_new_file_at(dir.get(), name, launch_page_html(url), 0600);
  if (!written.ok()) return Written::Error((folder / name).string() + ": " + written.error());
  return Written::Ok(folder / name);
}

void remove_launch_page(const fs::path& page) {
  // The result of unlink is ignored, so a page that is already gone is no error.
  if (!page.empty()) ::unlink(page.c_str());
}

}  // namespace tessaline
