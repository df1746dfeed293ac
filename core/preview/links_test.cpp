#include "core/preview/links.h"

#include <gtest/gtest.h>

#include "tests/support/fake_browser.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

using testing::FakeBrowser;
using testing::ScopedEnv;
using testing::TempDir;

TEST(OpenExternalUrl, OpensOnlyHttpsLinks) {
  FakeBrowser browser;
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
      EXPECT_EQ(browser.opened(expected_log), expected_log) << c.url;
    } else {
      EXPECT_EQ(status.error(), "Only https links can be opened.") << c.url;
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
