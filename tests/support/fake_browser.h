// Puts a stand-in `xdg-open` first on PATH for the length of a test: it records the addresses
// it is asked to open instead of starting a browser.
#pragma once

#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tessaline::testing {

class FakeBrowser {
 public:
  FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  // The addresses opened so far, one per line. Launches are not waited for, so this waits up
  // to 30 s for the first whole line or, when given, for the text to become `expected`.
  std::string opened(const std::string& expected = {}) const;

 private:
  TempDir folder_;
  ScopedEnv path_;
};

}  // namespace tessaline::testing
