#include "core/preview/links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;


// The launch does not wait for xdg-open, so give it a moment to write.
std::string wait_for_text(const fs::path& file, const std::string& expected) {
  std::string text = read_text(file);
  for (int i = 0; i < 250 && text != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = read_text(file);
  }
  return text;
}

TEST(OpenExternalUrl, OpensOnlyHttpsLinks) {
  // A fake xdg-open first on PATH records what it was asked to open instead of opening it.
  TempDir bin;
  fs::path opened = bin.path() / "opened";
  fs::path fake = bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                             opened.string() + "'\n");
  fs::permissions(fake, fs::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  ScopedEnv path("PATH", bin.path().string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));

  struct Case {
    std::string url;
    bool opens;
  };
  // Refusals first: by the time the last accepted link shows up, a refused one that was
  // launched by mistake would have shown up too.
  const Case cases[] = {
      {"HTTPS://x", false}, {"http://x", false},           {" https://x", false},
      {"", false},          {"https://example.com", true}, {"https://", true},
  };
  std::string expected_log;
  for (const Case& c : cases) {
    Status status = open_external_url(c.url);
    if (c.opens) {
      EXPECT_TRUE(status.ok()) << c.url;
      expected_log += c.url + "\n";
      EXPECT_EQ(wait_for_text(opened, expected_log), expected_log) << c.url;
    } else {
      EXPECT_EQ(status.message(), "Only https links can be opened.") << c.url;
    }
  }
}

TEST(OpenExternalUrl, MissingOpenerIsIgnored) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  EXPECT_TRUE(open_external_url("https://example.com").ok());
}

}  // namespace
}  // namespace tessaline
