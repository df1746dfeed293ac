/*
 * Checks the report cap on its own, then the whole install against a shell script that stands in
 * for npm. The fixture puts that script's folder at the front of PATH, and the script leaves a
 * marker file, so a test can tell whether npm was started at all. A last test uses the machine's
 * real npm and is skipped where there is none.
 */
#include "core/preview/npm_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;

// An unset PATH gives a null pointer, which must not reach std::string, hence the fallback.
std::string current_path_variable() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

TEST(NpmReport, CutsAtACharacterStart) {
  // The padding decides where the next character falls: 1998 + 2 bytes of é end exactly at 2000,
  // so é stays, while 1998 + 3 bytes of € reach 2001, so € goes.
  const std::string a1999(1999, 'a');
  const std::string a1998(1998, 'a');
  struct Case {
    const char* name;
    std::string report;
    std::string expected;
  };
  const Case cases[] = {
      {"short", "npm ERR! 404", "npm ERR! 404"},
      {"exactly the limit", std::string(2000, 'x'), std::string(2000, 'x')},
      {"ascii", std::string(5000, 'x'), std::string(2000, 'x') + "…"},
      // é takes bytes 1999 and 2000: the whole character goes.
      {"two-byte character across the limit", a1999 + "é" + "tail", a1999 + "…"},
      // € takes bytes 1998 to 2000.
      {"three-byte character across the limit", a1998 + "€" + "tail", a1998 + "…"},
      {"character ending at the limit", a1998 + "é" + "tail", a1998 + "é…"},
  };
  for (const Case& c : cases) EXPECT_EQ(cap_npm_report(c.report), c.expected) << c.name;
}

// A project with a package.json and a fake npm first on PATH that leaves a marker when run.
class NpmInstall : public ::testing::Test {
 protected:
  void SetUp() override { project.write("package.json", "{}\n"); }

  // The marker is touched before the body runs, so it exists even when the body fails or kills its
  // own shell. The body is pasted in as shell text, and a second call replaces the script.
  void fake_npm(const std::string& body) {
    fs::path npm = bin.write("npm", "#!/bin/sh\ntouch '" + marker().string() + "'\n" + body + "\n");
    // Without the execute bit the script could not be started by name through PATH.
    fs::permissions(npm, fs::perms::owner_all);
  }
  fs::path marker() const { return bin.path() / "npm-ran"; }
  std::string root() const { return project.path().string(); }

  TempDir project;
  TempDir bin;
  // Must stay declared after bin, whose path it reads while the members are initialised in order.
  // The previous PATH is kept behind it so that the script still finds touch, head and tr.
  ScopedEnv path{"PATH", bin.path().string() + ":" + current_path_variable()};
};

TEST_F(NpmInstall, ReportsWhatNpmSaid) {
  struct Case {
    const char* script;
    std::string expected;  // empty: the install succeeds
  };
  const std::string no_output =
      "npm install failed (no output). Try running npm install in a terminal inside the "
      "project folder.";
  // Doubled backslashes leave the escapes to the shell's printf: '\\377' prints byte 255, which is
  // not valid UTF-8 and comes back as the three bytes of U+FFFD. Output of only blanks counts as
  // no output.
  const Case cases[] = {
      {"exit 0", ""},
      {"echo 'added 3 packages'; exit 0", ""},
      {"printf 'ERR! missing script\\n'; exit 1", "npm install failed:\nERR! missing script\n"},
      {"printf 'out\\n'; printf 'err\\n' >&2; exit 2", "npm install failed:\nerr\nout\n"},
      {"head -c 5000 /dev/zero | tr '\\0' e >&2; exit 1",
       "npm install failed:\n" + std::string(2000, 'e') + "…"},
      {"printf '\\377\\n'; exit 1", "npm install failed:\n\xEF\xBF\xBD\n"},
      {"exit 1", no_output},
      {"printf '\\n  \\n'; printf '\\t\\n' >&2; exit 1", no_output},
      {"kill -KILL $$", no_output},
  };
  for (const Case& c : cases) {
    fake_npm(c.script);
    // The added spaces check that the root is trimmed on the way in.
    Status status = npm_install_dependencies(" " + root() + " ");
    EXPECT_EQ(status.error(), c.expected) << c.script;
    EXPECT_EQ(status.ok(), c.expected.empty()) << c.script;
  }
  EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(NpmInstall, RunsInTheCanonicalProjectFolder) {
  // The working folder is written into bin, outside the project. The link must come back resolved,
  // so the comparison relies on project.path() having no symbolic link in it.
  fake_npm("pwd > '" + (bin.path() / "cwd").string() + "'");
  fs::path link = bin.path() / "project-link";
  fs::create_directory_symlink(project.path(), link);
  ASSERT_TRUE(npm_install_dependencies(link.string()).ok());
  EXPECT_EQ(read_text(bin.path() / "cwd"), root() + "\n");
}

TEST_F(NpmInstall, RefusesBeforeRunningNpm) {
  fake_npm("exit 0");
  TempDir empty;
  empty.mkdir("package.json");  // a folder, not the file
  struct Case {
    std::string root;
    std::string expected;
  };
  const Case cases[] = {
      {"", "Project root is not a directory."},
      {(project.path() / "missing").string(), "Project root is not a directory."},
      {(project.path() / "package.json").string(), "Project root is not a directory."},
      {empty.path().string(), "No package.json in this folder."},
  };
  // None of these roots may get as far as the script, which the missing marker confirms below.
  for (const Case& c : cases) EXPECT_EQ(npm_install_dependencies(c.root).error(), c.expected);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(NpmInstall, NpmMissingFromPath) {
  // Narrows PATH to bin alone, where this test has written no script, so a real npm elsewhere
  // cannot be found.
  ScopedEnv only_empty("PATH", bin.path().string());
  EXPECT_EQ(npm_install_dependencies(root()).error(),
            "Could not run npm (No such file or directory (os error 2)). Install Node.js from "
            "nodejs.org so npm is on your PATH.");
}

// The machine's own npm, when there is one: a project without dependencies installs offline.
TEST(NpmInstallReal, ProjectWithoutDependencies) {
  if (std::system("command -v npm >/dev/null 2>&1") != 0) GTEST_SKIP() << "npm is not installed";
  TempDir home;
  TempDir project;
  project.write("package.json", R"({"name": "site", "version": "1.0.0", "private": true})");
  // An empty home keeps the user's own npm settings and cache out of the test. npm reads the
  // npm_config_ variables below as settings; they turn off extras that could need the network.
  ScopedEnv home_env("HOME", home.path().string());
  ScopedEnv no_audit("npm_config_audit", "false");
  ScopedEnv no_fund("npm_config_fund", "false");
  ScopedEnv no_notifier("npm_config_update_notifier", "false");
  Status status = npm_install_dependencies(project.path().string());
  EXPECT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(fs::exists(project.path() / "package-lock.json"));
}

}  // namespace
}  // namespace tessaline
