/*
 * Exercises the path functions against real folders and symlinks in temporary directories. The
 * fixture builds one project plus a second directory outside it, so that links can lead both
 * within the content root and out of it. The table test covers cleaning, refusal and escape for
 * entry paths, and the tests after it pin down canonical results, root failures, trash ids and
 * component comparison. The last two groups use made-up paths, since those functions never consult
 * the disk.
 */
#include "core/content/paths.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

// A project with src/content/blog/post.md, a collection that is a link out of src/content,
// a link inside blog that points out, and a dangling link.
class ContentPaths : public ::testing::Test {
 protected:
  // The first write comes before the links placed in `blog`, which need that folder to exist.
  // `absent.md` is never written, which is what leaves `dangling.md` without a target. `alias`
  // leads to `docs`, so following it stays inside the content root.
  void SetUp() override {
    project.write("src/content/blog/post.md", "x");
    project.mkdir("src/content/docs");
    outside.write("secret.md", "outside");
    fs::create_directory_symlink(outside.path(), project.path() / "src/content/linked");
    fs::create_symlink(outside.path() / "secret.md", project.path() / "src/content/blog/leak.md");
    fs::create_symlink(outside.path() / "absent.md", project.path() / "src/content/blog/dangling.md");
    fs::create_directory_symlink(project.path() / "src/content/docs",
                                 project.path() / "src/content/alias");
  }

  std::string root() const { return project.path().string(); }
  // Expected paths are built from this unresolved path and compared with canonical results, so the
  // temporary directory's own path must contain no links.
  fs::path content() const { return project.path() / "src/content"; }

  TempDir project;
  TempDir outside;
};

// Rows differ in which step decides them. `blog/../post.md` is refused as text, although it would
// stay inside the root. `linked/new.md` does not exist, so its ancestor `linked` is resolved and
// found outside. `blog/dangling.md/x.md` fails the same way as the link itself, because the walk
// up reaches the link and cannot resolve it.
TEST_F(ContentPaths, SafeContentFilePathTable) {
  struct Case {
    const char* relative;
    const char* expected;  // a path below the content root, or the failure message
    bool ok;
  };
  const Case cases[] = {
      {"blog/post.md", "blog/post.md", true},
      {"//blog/post.md", "blog/post.md", true},
      {"  blog/post.md\n", "blog/post.md", true},
      {"blog//post.md", "blog/post.md", true},
      {"blog/./post.md", "blog/post.md", true},
      {"blog/new.md", "blog/new.md", true},                       // need not exist
      {"blog/new-folder/post.md", "blog/new-folder/post.md", true},  // missing sub-folder
      {"new-collection/a/b.md", "new-collection/a/b.md", true},
      {"alias/x.md", "alias/x.md", true},                 // a link that stays inside (ancestor)
      {"blog/../post.md", "Invalid path", false},
      {"./post.md", "Invalid path", false},
      {"..", "Invalid path", false},
      {"blog/..", "Invalid path", false},
      {"/../x.md", "Invalid path", false},
      {"", "Empty path", false},
      {"   ", "Empty path", false},
      {"///", "Empty path", false},
      {"linked/secret.md", "Path escapes content directory", false},
      {"linked/new.md", "Path escapes content directory", false},
      {"linked", "Path escapes content directory", false},
      {"blog/leak.md", "Path escapes content directory", false},
      {"blog/dangling.md", "Could not resolve path: No such file or directory (os error 2)", false},
      {"blog/dangling.md/x.md", "Could not resolve path: No such file or directory (os error 2)", false},
  };
  for (const Case& c : cases) {
    Result<fs::path> result = safe_content_file_path(root(), c.relative);
    // An assertion rather than an expectation: a row with the wrong outcome ends the test before
    // `value()` is read from a failed result.
    ASSERT_EQ(result.ok(), c.ok) << c.relative << ": " << result.error();
    if (c.ok) {
      EXPECT_EQ(result.value(), content() / c.expected) << c.relative;
    } else {
      EXPECT_EQ(result.error(), c.expected) << c.relative;
    }
  }
}

// The file has to exist for the link to be replaced: `alias/page.md` comes back under `docs`,
// whereas the missing `alias/x.md` in the table keeps `alias`.
TEST_F(ContentPaths, ExistingPathsComeBackCanonical) {
  project.write("src/content/docs/page.md", "x");
  Result<fs::path> result = safe_content_file_path(root(), "alias/page.md");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), content() / "docs/page.md");
}

TEST_F(ContentPaths, ContentRootFailureNamesTheQuotedPath) {
  TempDir empty;
  Result<fs::path> result = canonical_content_root(empty.path().string());
  ASSERT_FALSE(result.ok());
  // The message quotes the joined path as asked for, since there is no canonical one to show when
  // resolving fails.
  EXPECT_EQ(result.error(), "Missing or inaccessible src/content (\"" + empty.path().string() +
                                "/src/content\"): No such file or directory (os error 2)");
  // Every entry path fails the same way.
  EXPECT_EQ(safe_content_file_path(empty.path().string(), "blog/a.md").error(), result.error());
}

// Here src/content is itself a link to another project's content folder. The root may lie outside
// the project folder, and the result is the link's target.
TEST_F(ContentPaths, ContentRootThroughALinkIsCanonical) {
  TempDir site;
  site.mkdir("src");
  fs::create_directory_symlink(content(), site.path() / "src/content");
  Result<fs::path> result = canonical_content_root(site.path().string());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), content());
}

// A null expectation marks an id that must be refused. Surrounding spaces are trimmed before the
// check, so a lone space counts as empty, and a backslash is refused just like a slash.
TEST(SafeTrashEntryDir, AcceptsOnePlainName) {
  const std::pair<const char*, const char*> cases[] = {
      {"1734567890123_9f86d081884c7d65", "1734567890123_9f86d081884c7d65"},
      {" 1734567890123_ab ", "1734567890123_ab"},
      {"a/b", nullptr},
      {"a\\b", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {" ", nullptr},
      {"/abs", nullptr},
  };
  for (const auto& [id, expected] : cases) {
    Result<fs::path> result = safe_trash_entry_dir("/site", id);
    if (expected == nullptr) {
      EXPECT_EQ(result.error(), "Invalid trash id.") << id;
    } else {
      ASSERT_TRUE(result.ok()) << id;
      EXPECT_EQ(result.value(), fs::path("/site/.tessaline/trash") / expected);
    }
  }
}

// `/a/content-other` begins with the same characters as `/a/content` but differs as a component,
// which a plain string prefix test would miss. The last case has the path end before the folder
// does.
TEST(PathIsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(path_is_within("/a/content/x.md", "/a/content"));
  EXPECT_TRUE(path_is_within("/a/content", "/a/content"));
  EXPECT_FALSE(path_is_within("/a/content-other/x.md", "/a/content"));
  EXPECT_FALSE(path_is_within("/a", "/a/content"));
}

}  // namespace
}  // namespace tessaline
