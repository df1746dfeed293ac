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

FakeBrowser::FakeBrowser() : path_("PATH", path_with(folder_.path())) {
  std::filesystem::path script = folder_.write(
      "xdg-open", "#!/bin/sh\necho \"$1\" >> " + (folder_.path() / "opened").string() + "\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::string FakeBrowser::opened() const {
  for (int i = 0; i < 50 && !std::filesystem::exists(folder_.path() / "opened"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return read_text(folder_.path() / "opened");
}

}  // namespace tessaline::testing
