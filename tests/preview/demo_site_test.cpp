// The real thing: install the demo site's dependencies with npm, then start its Astro dev
// server through the preview commands.
#include <gtest/gtest.h>

#include "core/support/child_process.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fake_browser.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// Three levels up from /repo/build/bin/tessaline is /repo, which gives /repo/examples/demo-site.
// Without TESSALINE_BIN the working directory has to be the repository root.
fs::path demo_site() {
  const char* binary = std::getenv("TESSALINE_BIN");
  fs::path bin = binary != nullptr ? fs::path(binary) : fs::absolute("build/bin/tessaline");
  return bin.parent_path().parent_path().parent_path() / "examples" / "demo-site";
}

TEST(DemoSite, InstallsAndPreviewsTheAstroSite) {
  Result<ProcessOutput> ping = run_process({{"npm", "ping"}});
  if (!ping.ok() || !ping.value().succeeded()) {
    GTEST_SKIP() << "the npm registry cannot be reached, so the demo site cannot be installed: "
                 << (ping.ok() ? ping.value().stderr_text : ping.error());
  }
  TempDir copy;
  fs::path project = copy.path() / "demo-site";
  fs::copy(demo_site(), project, fs::copy_options::recursive);
  // An install left over in the source folder would hide a failing npm_install_dependencies, so
  // the copy starts without one.
  for (const char* generated : {"node_modules", ".astro", "dist"}) fs::remove_all(project / generated);
  ::setenv("ASTRO_TELEMETRY_DISABLED", "1", 1);
  ::setenv("ASTRO_DISABLE_UPDATE_CHECK", "true", 1);

  FakeBrowser browser;
  RunningApp app;
  // The recorder needs the running app's port and token, and it is set up before preview_start so
  // that it is there when the ready event comes.
  EventRecorder events(app.port(), app.token());
  Json installed = app.call("npm_install_dependencies", {{"projectRoot", project.string()}}).json();
  ASSERT_EQ(installed["ok"], true) << installed.dump();
  Json started = app.call("preview_start", {{"projectRoot", project.string()}}).json();
  ASSERT_EQ(started["ok"], true) << started.dump();
  // preview_start answers before the site does. The core gives the server 30 s, so 40 s leaves
  // room for the event to arrive.
  auto ready = events.wait_for("preview://ready", std::chrono::seconds(40));
  ASSERT_TRUE(ready.has_value()) << "no preview://ready";
  EXPECT_EQ((*ready)["url"], started["value"]["url"]);
  std::string expected = (*ready)["url"].get<std::string>() + "\n";
  // Comparing the whole record also catches a second opening or another address.
  EXPECT_EQ(browser.opened(expected), expected);
  EXPECT_EQ(app.call("preview_stop").json()["ok"], true);
}

}  // namespace
}  // namespace tessaline::testing
