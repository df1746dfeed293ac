/*
 * Checks opening a project in two layers: first gitignore_with_safety_lines as a plain function
 * from old text to new, then tessaline_session_init on temporary folders, with .gitignore read
 * back from disk. A nullopt from the first means there is nothing to write, which the second turns
 * into leaving the file alone.
 */
#include "core/content/session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

// The search is case-sensitive, so ".Tessaline/trash/" does not count and both lines are added.
// "dist\r\n" already ends in a line feed, so no other is put before the added lines.
TEST(GitignoreSafetyLines, AppendsOnlyWhatIsMissing) {
  struct Case {
    const char* old_text;
    const char* new_text;  // nullptr: left untouched
  };
  const Case cases[] = {
      {"", ".tessaline/trash/\n.tessaline/history/\n"},
      {"node_modules", "node_modules\n.tessaline/trash/\n.tessaline/history/\n"},
      {"node_modules\n", "node_modules\n.tessaline/trash/\n.tessaline/history/\n"},
      {"dist\r\n", "dist\r\n.tessaline/trash/\n.tessaline/history/\n"},
      {".tessaline/trash/\n.tessaline/history/", nullptr},  // no final line feed added
      {"# keep .tessaline/trash/ out\n", "# keep .tessaline/trash/ out\n.tessaline/history/\n"},
      {"/x/.tessaline/history/*", "/x/.tessaline/history/*\n.tessaline/trash/\n"},
      {".Tessaline/trash/\n", ".Tessaline/trash/\n.tessaline/trash/\n.tessaline/history/\n"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> result = gitignore_with_safety_lines(c.old_text);
    // A null new_text must not reach the comparison below, which would read it as a C string.
    if (c.new_text == nullptr) {
      EXPECT_EQ(result, std::nullopt) << c.old_text;
    } else {
      EXPECT_EQ(result, c.new_text) << c.old_text;
    }
  }
}

TEST(SessionInit, CreatesOrCompletesGitignore) {
  TempDir project;
  ASSERT_TRUE(tessaline_session_init(project.path().string()).ok());
  EXPECT_EQ(read_text(project.path() / ".gitignore"), ".tessaline/trash/\n.tessaline/history/\n");

  project.write(".gitignore", "node_modules");
  ASSERT_TRUE(tessaline_session_init(project.path().string()).ok());
  EXPECT_EQ(read_text(project.path() / ".gitignore"),
            "node_modules\n.tessaline/trash/\n.tessaline/history/\n");
}

TEST(SessionInit, LeavesACompleteGitignoreByteForByte) {
  TempDir project;
  fs::path gitignore = project.write(".gitignore", ".tessaline/history/\n.tessaline/trash/");
  // Set back an hour, so that a rewrite, which would carry the current time, cannot go unnoticed.
  auto stamp = fs::last_write_time(gitignore) - std::chrono::hours(1);
  fs::last_write_time(gitignore, stamp);
  ASSERT_TRUE(tessaline_session_init(project.path().string()).ok());
  EXPECT_EQ(read_text(gitignore), ".tessaline/history/\n.tessaline/trash/");
  EXPECT_EQ(fs::last_write_time(gitignore), stamp);  // not even rewritten
}

TEST(SessionInit, Failures) {
  TempDir project;
  fs::path file = project.write("file.txt", "x");
  // A missing path, a plain file and an empty root share one message; the empty root is caught
  // before the directory check.
  for (const std::string& root : {(project.path() / "missing").string(), file.string(),
                                  std::string()}) {
    EXPECT_EQ(tessaline_session_init(root).error(), "Project root is not a directory.") << root;
  }
  // A .gitignore that is a folder cannot be written: the system's words come back.
  project.mkdir("site/.gitignore");
  // The folder "site" is itself a valid root, so this error comes from ensure_gitignore and is
  // passed on unchanged.
  EXPECT_EQ(tessaline_session_init((project.path() / "site").string()).error(),
            "Is a directory (os error 21)");
}

// Being a directory is enough: with no .gitignore there, the safety lines are added to an empty
// text.
TEST(SessionInit, OpensAFolderWithoutContentOrPackage) {
  TempDir project;
  EXPECT_TRUE(tessaline_session_init(project.path().string()).ok());
}

}  // namespace
}  // namespace tessaline
