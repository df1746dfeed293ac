/*
 * Drives astro_sync against temporary projects whose astro is a shell script or is absent. The
 * scripts leave files behind or print known text, so the tests can see where the program ran, with
 * which arguments, and how its output is reported. Both absence and a link leading outside must be
 * refused without running anything.
 */
#include "core/preview/astro_sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/preview/preview_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

// node_modules/.bin/astro as a small script, so the failure paths need no real site.
void write_program(const TempDir& project, const std::string& body) {
  fs::path program = project.write("node_modules/astro/astro.js", "#!/bin/sh\n" + body + "\n");
  // The script is started directly through its "#!" line, so it needs the execute permission.
  fs::permissions(program, fs::perms::owner_all);
  project.mkdir("node_modules/.bin");
  // create_symlink fails if the name is taken, and one test calls this helper several times;
  // removing an absent link is harmless.
  fs::remove(project.path() / "node_modules/.bin/astro");
  // The target is relative to the folder holding the link, so it leads from .bin to
  // node_modules/astro/astro.js.
  fs::create_symlink("../astro/astro.js", project.path() / "node_modules/.bin/astro");
}

TEST(AstroSync, WithoutAstroInstalledItAsksForAnInstall) {
  TempDir project;
  project.write("package.json", "{}");
  std::string message = astro_sync(project.path().string()).error();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(message.rfind(kNeedsInstallPrefix, 0), 0u) << message;
  EXPECT_NE(message.find("Astro is not installed in this project"), std::string::npos);

  project.mkdir("node_modules/.bin");  // packages, but no astro among them
  EXPECT_EQ(astro_sync(project.path().string()).error(), message);
  EXPECT_EQ(astro_sync(project.path().string() + "/missing").error(), "Project root is not a directory.");
}

TEST(AstroSync, MarksOnlyTheMissingInstallAsNeedingOne) {
  TempDir project;
  project.write("package.json", "{}");
  PreviewFailure missing_astro;
  EXPECT_FALSE(astro_sync(project.path().string(), &missing_astro).ok());
  EXPECT_TRUE(missing_astro.needs_install);
  PreviewFailure missing_folder;
  EXPECT_FALSE(astro_sync(project.path().string() + "/missing", &missing_folder).ok());
  EXPECT_FALSE(missing_folder.needs_install);
}

TEST(AstroSync, RunsTheSitesOwnProgramAndReportsItsFailure) {
  TempDir project;
  project.write("package.json", "{}");
  // The script writes to a relative name, so finding the file in the project also proves the
  // working directory; "$@" records every argument passed.
  write_program(project, "pwd > synced-in; echo \"$@\" >> synced-in");
  ASSERT_TRUE(astro_sync(project.path().string()).ok());
  EXPECT_EQ(testing::read_text(project.path() / "synced-in"),
            fs::canonical(project.path()).string() + "\nsync\n");

  // The script prints to standard output first, yet the expected report begins with the error
  // stream.
  write_program(project, "echo 'config loaded'; echo '[InvalidContentEntryDataError] blog → a' >&2; exit 1");
  EXPECT_EQ(astro_sync(project.path().string()).error(),
            "astro sync failed:\n[InvalidContentEntryDataError] blog → a\nconfig loaded\n");
  write_program(project, "exit 1");
  EXPECT_EQ(astro_sync(project.path().string()).error(), "astro sync failed (no output).");
}

TEST(AstroSync, AProgramOutsideTheProjectIsNotRun) {
  TempDir project;
  TempDir outside;
  project.write("package.json", "{}");
  // If this script ran, it would create "ran" in its working directory, the project, which is
  // where the last check looks.
  fs::path elsewhere = outside.write("astro", "#!/bin/sh\ntouch ran\n");
  fs::permissions(elsewhere, fs::perms::owner_all);
  project.mkdir("node_modules/.bin");
  fs::create_symlink(elsewhere, project.path() / "node_modules/.bin/astro");
  EXPECT_EQ(astro_sync(project.path().string()).error(),
            "node_modules/.bin/astro leads outside the project folder.");
  EXPECT_FALSE(fs::exists(project.path() / "ran"));
}

}  // namespace
}  // namespace tessaline
