// The real thing for the content-layer fixture: its packages installed with npm ci, Astro's own
// sync writes the collection schemas the repository holds, and an entry created through the
// editor passes astro sync and astro build.
#include <gtest/gtest.h>

#include "core/support/child_process.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// The repository root is found by going up three levels from the binary: /repo/build/bin/tessaline
// gives /repo, and so /repo/examples/content-layer-site. Without TESSALINE_BIN the path counts
// from the working directory, which then has to be the repository root.
fs::path fixture_site() {
  const char* binary = std::getenv("TESSALINE_BIN");
  fs::path bin = binary != nullptr ? fs::path(binary) : fs::absolute("build/bin/tessaline");
  return bin.parent_path().parent_path().parent_path() / "examples" / "content-layer-site";
}

// Runs argv in folder within ten minutes; its output goes into the failure message.
void run_in(const fs::path& folder, std::vector<std::string> argv) {
  ProcessSpec spec{argv, true, true, folder.string()};
  spec.time_limit_ms = 600'000;
  Result<ProcessOutput> ran = run_process(spec);
  ASSERT_TRUE(ran.ok()) << ran.error();
  // A failed ASSERT only returns from run_in, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to end the test too. argv needs at least two entries, since the message names argv[1].
  ASSERT_TRUE(ran.value().succeeded()) << argv[0] << " " << argv[1] << " failed:\n"
                                       << ran.value().stdout_text << ran.value().stderr_text;
}

TEST(RealAstro, ContentLayerSiteSyncsAndBuildsWithANewEntry) {
  Result<ProcessOutput> ping = run_process({{"npm", "ping"}});
  if (!ping.ok() || !ping.value().succeeded()) {
    GTEST_SKIP() << "the npm registry cannot be reached, so the fixture site cannot be installed: "
                 << (ping.ok() ? ping.value().stderr_text : ping.error());
  }
  TempDir copy;
  fs::path site = copy.path() / "site";
  fs::copy(fixture_site(), site, fs::copy_options::recursive);
  // With .astro gone from the copy, the schemas compared below can only be the ones this run of
  // sync wrote.
  for (const char* generated : {"node_modules", ".astro", "dist"}) fs::remove_all(site / generated);
  ::setenv("ASTRO_TELEMETRY_DISABLED", "1", 1);
  ::setenv("ASTRO_DISABLE_UPDATE_CHECK", "true", 1);

  ASSERT_NO_FATAL_FAILURE(run_in(site, {"npm", "ci", "--no-audit", "--no-fund"}));
  ASSERT_NO_FATAL_FAILURE(run_in(site, {"node_modules/.bin/astro", "sync"}));
  for (const char* collection : {"post", "page", "author"}) {
    fs::path schema = fs::path(".astro/collections") / (std::string(collection) + ".schema.json");
    EXPECT_EQ(read_text(site / schema), read_text(fixture_site() / schema))
        << schema << " is not what astro sync writes: run npm run sync in the fixture and commit it";
  }

  RunningApp app;
  // The path starts at the collection and names no content folder, so the build checks below also
  // show that the editor put the file where Astro loads it.
  Json created = app.call("create_content_file",
                          {{"projectRoot", site.string()},
                           {"relativePath", "post/from-the-editor/index.md"},
                           {"content", "---\ntitle: From the editor\npubDate: 2025-10-01\n---\n\nWritten here.\n"}})
                     .json();
  ASSERT_EQ(created["ok"], true) << created.dump();
  ASSERT_NO_FATAL_FAILURE(run_in(site, {"node_modules/.bin/astro", "sync"}));
  ASSERT_NO_FATAL_FAILURE(run_in(site, {"node_modules/.bin/astro", "build"}));
  EXPECT_NE(read_text(site / "dist/posts/from-the-editor/index.html").find("Written here."), std::string::npos);
  // A page built at this path would make read_text return its HTML, so the check fails as soon as
  // the build puts one out.
  EXPECT_EQ(read_text(site / "dist/archive/old-about/index.html"), "<missing>");
}

}  // namespace
}  // namespace tessaline
