/*
 * Checks path confinement against real folders and symbolic links on disk: content paths, opening
 * below the project folder, finding the content root, trash ids and the whole-component prefix
 * test. The fixture lays out a project and a separate outside folder, and its resolve helper feeds
 * canonical_content_root into safe_content_file_path, so a failure of either step comes back as
 * one message to compare word for word. Tests that need more links create them before the first
 * lookup. The use_openat2 switch lives outside the fixture, so the test that changes it has to set
 * it back.
 */
#include "core/project/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace tessaline {
namespace {

using testing::TempDir;

// A project with src/content/blog/post.md, a collection that is a link out of src/content,
// a link inside blog that points out, and a dangling link.
class ContentPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("src/content/blog/post.md", "x");
    project.mkdir("src/content/docs");
    outside.write("secret.md", "outside");
    fs::create_directory_symlink(outside.path(), project.path() / "src/content/linked");
    fs::create_symlink(outside.path() / "secret.md", project.path() / "src/content/blog/leak.md");
    // Creating a link does not need its target, and absent.md is never written. Since the target
    // also lies outside, the table expects the escape message here, not the missing-file one.
    fs::create_symlink(outside.path() / "absent.md", project.path() / "src/content/blog/dangling.md");
    fs::create_directory_symlink(project.path() / "src/content/docs",
                                 project.path() / "src/content/alias");
  }

  std::string root() const { return project.path().string(); }
  fs::path content() const { return project.path() / "src/content"; }

  // The resolved path below the content root, or the failure message.
  Result<std::string> resolve(std::string_view relative) const {
    // The root is opened again on every call. Its failure is returned like any other, so a row
    // expecting a refusal still fails if the root itself could not be opened, because the text
    // differs.
    Result<RootedDir> content_root = canonical_content_root(root());
    if (!content_root.ok()) return content_root.status();
    Result<Location> place = safe_content_file_path(content_root.value(), relative);
    if (!place.ok()) return place.status();
    return Result<std::string>::Ok(place.value().path);
  }

  TempDir project;
  TempDir outside;
};

TEST_F(ContentPaths, SafeContentFilePathTable) {
  struct Case {
    // A view with its own length, so the row with a NUL keeps all 10 bytes of its path; as a plain
    // C string it would end after "blog/x".
    std::string_view relative;
    const char* expected;  // a path below the content root, or the failure message
    bool ok;
  };
  // Outer whitespace, leading slashes, doubled slashes and an inner "." are dropped, while a
  // leading "./" and any ".." component are refused even when the result would stay inside, as in
  // "blog/../post.md". A newline at the end is trimmed, but one inside a name is a control
  // character. Links are judged by where they lead, not by being links.
  const Case cases[] = {
      {"blog/post.md", "blog/post.md", true},
      {"//blog/post.md", "blog/post.md", true},
      {"  blog/post.md\n", "blog/post.md", true},
      {"blog//post.md", "blog/post.md", true},
      {"blog/./post.md", "blog/post.md", true},
      {"blog/new.md", "blog/new.md", true},                       // need not exist
      {"blog/new-folder/post.md", "blog/new-folder/post.md", true},  // missing sub-folder
      {"new-collection/a/b.md", "new-collection/a/b.md", true},
      {"alias/x.md", "docs/x.md", true},                  // a link that stays inside (ancestor)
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
      {"blog/dangling.md", "Path escapes content directory", false},  // dangling, and outside
      {"blog/dangling.md/x.md", "Path escapes content directory", false},
      {"blog/dangling-inside.md", "Could not resolve path: No such file or directory (os error 2)", false},
      {"blog/dangling-inside.md/x.md", "Could not resolve path: No such file or directory (os error 2)", false},
      {"blog/post.md/x.md", "Could not resolve path: Not a directory (os error 20)", false},
      {"blog/x\0.md"sv, kControlCharacterMessage, false},
      {"blog/x\n.md", kControlCharacterMessage, false},
      {"blog/\x1b[31m.md", kControlCharacterMessage, false},
      {"blog/x\x7f.md", kControlCharacterMessage, false},
      {"rooted/new.md", "Path escapes content directory", false},   // absolute link to /
      {"self/x.md", "Path escapes content directory", false},        // a link to src/content/..
      {"home", "Path escapes content directory", false},             // a link to src/content itself
      {"inside-abs/page.md", "docs/page.md", true},                  // absolute, but inside
      {"loop/x.md", "Could not resolve path: Too many levels of symbolic links (os error 40)", false},
  };
  project.write("src/content/docs/page.md", "x");
  fs::create_directory_symlink("/", content() / "rooted");
  // A relative target counts from the folder holding the link, so self is src and self/x.md would
  // be src/x.md, one level above the content root.
  fs::create_directory_symlink("..", content() / "self");
  // Resolves to the content root itself, which is refused as a content path although
  // path_is_within counts a folder as within itself.
  fs::create_directory_symlink(".", content() / "home");
  // The target is made canonical so that it still matches the resolved root when the temporary
  // folder is itself reached through a link.
  fs::create_directory_symlink(fs::canonical(content()) / "docs", content() / "inside-abs");
  fs::create_symlink("loop", content() / "loop");
  // Leads to blog/absent.md, inside the root but missing: the counterpart of dangling.md, which
  // shows that location decides between the two messages.
  fs::create_symlink("absent.md", content() / "blog/dangling-inside.md");
  for (const Case& c : cases) {
    Result<std::string> result = resolve(c.relative);
    // Has to stop the test on a mismatch, since the next line reads the value or the error
    // according to what the row expects.
    ASSERT_EQ(result.ok(), c.ok) << c.relative << ": " << result.error();
    EXPECT_EQ(c.ok ? result.value() : result.error(), c.expected) << c.relative;
  }
}

TEST_F(ContentPaths, ANulByteIsRefusedNotCut) {
  // "blog/x.txt\0.md" must not become blog/x.txt.
  EXPECT_EQ(resolve(std::string_view("blog/x.txt\0.md", 15)).error(), kControlCharacterMessage);
}

// Unlike the alias row of the table, the file exists here, so the whole path can be resolved and
// not just its parent folder.
TEST_F(ContentPaths, ExistingPathsComeBackCanonical) {
  project.write("src/content/docs/page.md", "x");
  Result<std::string> result = resolve("alias/page.md");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), "docs/page.md");
}

// Every way of opening must agree: the kernel's confined lookup and the walk that replaces it
// where the kernel lacks one.
TEST_F(ContentPaths, OpenBelowAgreesWithAndWithoutTheKernelsConfinedLookup) {
  project.write("src/content/docs/page.md", "x");
  project.write(".tessaline/history/k/index.json", "{}");
  fs::create_directory_symlink(project.path() / ".tessaline/history", project.path() / ".tessaline/h");
  struct Case {
    const char* relative;
    Links links;
    const char* error;  // nullptr: opens
  };
  // With kRefuse the message names the path up to the link, not the full path: ".tessaline/h" for
  // ".tessaline/h/k/index.json". It also comes before any verdict on the target, so
  // linked/secret.md gives a different error under each policy.
  const Case cases[] = {
      {".tessaline/history/k/index.json", Links::kRefuse, nullptr},
      {".tessaline/h/k/index.json", Links::kRefuse,
       "Refused: \".tessaline/h\" goes through a symbolic link."},
      {".tessaline/h/k/index.json", Links::kFollowInside, nullptr},
      {"src/content/alias/page.md", Links::kFollowInside, nullptr},
      {"src/content/linked/secret.md", Links::kFollowInside, "Path escapes project folder."},
      {"src/content/linked/secret.md", Links::kRefuse,
       "Refused: \"src/content/linked\" goes through a symbolic link."},
      {"../outside", Links::kRefuse, "Path escapes project folder."},
      {"src/content/missing.md", Links::kRefuse, "No such file or directory (os error 2)"},
  };
  Result<RootedDir> dir = open_project_dir(root());
  ASSERT_TRUE(dir.ok()) << dir.error();
  for (bool kernel : {true, false}) {
    use_openat2(kernel);
    for (const Case& c : cases) {
      Result<UniqueFd> fd = dir.value().open_below(c.relative, O_RDONLY, c.links);
      if (c.error == nullptr) {
        EXPECT_TRUE(fd.ok()) << c.relative << " kernel=" << kernel << ": " << fd.error();
      } else {
        EXPECT_EQ(fd.error(), c.error) << c.relative << " kernel=" << kernel;
      }
    }
  }
  // Later tests in this process would otherwise keep using the walk. The loop uses EXPECT, not
  // ASSERT, so a failing row cannot return before this line.
  use_openat2(true);
}

TEST_F(ContentPaths, ContentRootFailureNamesTheQuotedPath) {
  TempDir empty;
  Result<RootedDir> result = canonical_content_root(empty.path().string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Missing or inaccessible src/content (\"" + empty.path().string() +
                                "/src/content\"): No such file or directory (os error 2)");
}

TEST_F(ContentPaths, ContentRootMayBeALinkInsideTheProjectOnly) {
  TempDir site;
  site.write("docs/content/blog/a.md", "x");
  site.mkdir("src");
  // Counted from src, this leads to docs/content in the same site.
  fs::create_directory_symlink("../docs/content", site.path() / "src/content");
  Result<RootedDir> inside = canonical_content_root(site.path().string());
  ASSERT_TRUE(inside.ok()) << inside.error();
  // The root reports the folder the link leads to, not src/content, so paths are resolved against
  // the real location.
  EXPECT_EQ(inside.value().path(), fs::canonical(site.path()) / "docs/content");

  TempDir stranger;
  stranger.mkdir("src");
  // The target is a perfectly usable content folder, so only its being in another project can
  // cause the refusal.
  fs::create_directory_symlink(content(), stranger.path() / "src/content");
  EXPECT_EQ(canonical_content_root(stranger.path().string()).error(),
            "src/content leads outside the project folder.");
}

TEST(SafeTrashEntryDir, AcceptsOnePlainName) {
  // A null second member means the id must be refused. Outer spaces are trimmed first, which
  // leaves " " empty; a backslash is refused too, although Linux allows it in a file name.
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
    Result<std::string> result = safe_trash_entry_dir(id);
    if (expected == nullptr) {
      EXPECT_EQ(result.error(), "Invalid trash id.") << id;
    } else {
      ASSERT_TRUE(result.ok()) << id;
      EXPECT_EQ(result.value(), expected);
    }
  }
  // "..\0" would be cut to ".." by the system: the whole .tessaline folder.
  EXPECT_EQ(safe_trash_entry_dir(std::string_view("..\0", 3)).error(), kControlCharacterMessage);
  EXPECT_EQ(safe_trash_entry_dir("i\nd").error(), kControlCharacterMessage);
}

TEST(PathIsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(path_is_within("/a/content/x.md", "/a/content"));
  EXPECT_TRUE(path_is_within("/a/content", "/a/content"));
  // A plain string prefix test would accept this, as the first 10 characters match; the next one
  // is "-" and not a separator.
  EXPECT_FALSE(path_is_within("/a/content-other/x.md", "/a/content"));
  EXPECT_FALSE(path_is_within("/a", "/a/content"));
}

}  // namespace
}  // namespace tessaline
