/*
 * Writes a shell script named xdg-open that appends its first argument to a log, and puts its
 * folder at the front of PATH. Tests then poll that log.
 */
#include "tests/support/fake_browser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tessaline::testing {

namespace {

std::string path_with(const std::filesystem::path& folder) {
  const char* path = std::getenv("PATH");
  return folder.string() + ":" + (path != nullptr ? path : "");
}

}  // namespace

// folder_ is declared before path_, so its path exists when PATH is built.
FakeBrowser::FakeBrowser() : path_("PATH", path_with(folder_.path())) {
  std::filesystem::path script = folder_.write(
      "xdg-open", "#!/bin/sh\necho \"$1\" >> " + (folder_.path() / "opened").string() + "\n");
  // Without the execute permission the script could not be run.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::string FakeBrowser::opened(const std::string& expected) const {
  const std::filesystem::path log = folder_.path() / "opened";
  // The script creates the file before it writes the line: a whole line is the sign.
  auto done = [&] {
    const std::string text = std::filesystem::exists(log) ? read_text(log) : "";
    return expected.empty() ? !text.empty() && text.back() == '\n' : text == expected;
  };
  for (int i = 0; i < 1500 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read again after the wait, so on a time-out the caller sees what did arrive.
  return read_text(log);
}

}  // namespace tessaline::testing
