/*
 * Checks the extension test on plain strings, and the listing, creation and deletion of
 * collections on real folder trees built in temporary directories. The listing tests write files
 * and links, list the project root, then compare one string from describe or a vector of paths, so
 * a wrong order fails just as a missing entry does. The create and delete tests compare exact
 * error texts and then look at the disk and the trash. Each test makes its own project, but the
 * steps inside a test build on the ones before.
 */
#include "core/content/collections.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/safety/trash.h"
#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

// "blog: blog/a.md blog/sub/B.MDX | pages:" for comparing whole listings at once.
std::string describe(const std::vector<ContentCollection>& collections) {
  std::string text;
  for (const ContentCollection& collection : collections) {
    if (!text.empty()) text += " | ";
    text += collection.name + ":";
    // Path and name are joined with =, so one string comparison covers both fields; a collection
    // without files leaves just its name and colon.
    for (const ContentFile& file : collection.files) text += " " + file.path + "=" + file.name;
  }
  return text;
}

TEST(IsMdExtension, AnyCaseOfMdAndMdx) {
  // The extension is what follows the last dot, so "a.md.txt" is judged by txt, and the dot that
  // starts ".md" begins a name, not an extension. The last case has a three-byte extension, m C3
  // A9, the length of mdx, and fails because its second byte is not d.
  const std::pair<const char*, bool> cases[] = {
      {"a.md", true},        {"a.MD", true},     {"a.Mdx", true},    {"dir/b.mdx", true},
      {"a.markdown", false}, {"a.md.txt", false}, {"md", false},     {".md", false},
      {"a.", false},         {"a.mdxx", false},  {"a.m\xC3\xA9", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_md_extension(path), expected) << path;
}

TEST(ListContentEntries, ListsCollectionsAndEntriesInByteOrder) {
  TempDir project;
  // notes.txt is dropped for its extension and readme.md because it lies directly in src/content,
  // outside any collection. The dot (0x2E) sorts before Z (0x5A) and Z before a (0x61), which puts
  // .hidden first and Zeta ahead of alpha. node_modules gets no special treatment.
  for (const char* file : {"src/content/blog/a.md", "src/content/blog/sub/B.MDX",
                           "src/content/blog/notes.txt", "src/content/readme.md",
                           "src/content/Zeta/z.md", "src/content/alpha/Zeta.md",
                           "src/content/alpha/alpha.md", "src/content/.hidden/h.mdx",
                           "src/content/alpha/node_modules/dep.md"}) {
    project.write(file, "x");
  }
  project.mkdir("src/content/pages");
  Result<std::vector<ContentCollection>> listed = list_content_entries(project.path().string());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(describe(listed.value()),
            ".hidden: .hidden/h.mdx=h.mdx | "
            "Zeta: Zeta/z.md=z.md | "
            "alpha: alpha/Zeta.md=Zeta.md alpha/alpha.md=alpha.md "
            "alpha/node_modules/dep.md=dep.md | "
            "blog: blog/a.md=a.md blog/sub/B.MDX=B.MDX | "
            "pages:");
}

TEST(ListContentEntries, LinkCyclesEndAndEachFolderIsWalkedOnce) {
  TempDir project;
  project.write("src/content/blog/a.md", "x");
  project.write("src/content/blog/deep/b.md", "x");
  project.write("src/content/shared/s.md", "x");
  // The walk of blog has already entered blog itself, by device and inode, when it meets deep/up
  // and later self, so both links add nothing.
  fs::create_directory_symlink("..", project.path() / "src/content/blog/deep/up");  // to blog
  fs::create_directory_symlink(project.path() / "src/content/blog",
                               project.path() / "src/content/blog/self");
  // shared is a new folder to the walk of blog, so s.md is listed there under the link's path, and
  // again by the separate walk of the shared collection.
  fs::create_directory_symlink(project.path() / "src/content/shared",
                               project.path() / "src/content/blog/shared-link");
  fs::create_symlink("a.md", project.path() / "src/content/blog/alias.md");  // a file link
  // Its name would pass the extension test, but nothing is at the target, so it is left out.
  fs::create_symlink("missing.md", project.path() / "src/content/blog/dangling.md");
  Result<std::vector<ContentCollection>> listed = list_content_entries(project.path().string());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(describe(listed.value()),
            "blog: blog/a.md=a.md blog/alias.md=alias.md blog/deep/b.md=b.md "
            "blog/shared-link/s.md=s.md | "
            "shared: shared/s.md=s.md");
}

// A folder whose items take many reads of the kernel's folder records, beside folders at the
// same depth (each depth's buffer is reused): nothing is lost, and the order holds across reads.
TEST(ListContentEntries, LargeFoldersAreReadWhole) {
  TempDir project;
  // The padding makes each name at least 65 bytes long, so 2000 of them exceed 130,000 bytes
  // against a read chunk of 32 KB. Shorter or fewer names could fit in one read and leave the loop
  // untested.
  const std::string padding(60, 'x');
  std::vector<std::string> expected;
  for (int i = 1999; i >= 0; --i) {
    std::string name = std::to_string(i) + "-" + padding + (i % 2 ? ".md" : ".txt");
    project.write("src/content/big/many/" + name, "x");
    if (i % 2) expected.push_back("big/many/" + name);
  }
  project.write("src/content/big/after/z.md", "x");
  project.write("src/content/big/0/a.mdx", "x");
  expected.push_back("big/0/a.mdx");
  expected.push_back("big/after/z.md");
  std::sort(expected.begin(), expected.end());
  Result<std::vector<ContentCollection>> listed = list_content_entries(project.path().string());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 1u);
  std::vector<std::string> paths;
  for (const ContentFile& file : listed.value()[0].files) paths.push_back(file.path);
  EXPECT_EQ(paths, expected);
}

// Names that share their first eight bytes, and names that extend a folder's name with a byte
// below '/' (which sort before the folder's own entries): the listing is still in byte order.
TEST(ListContentEntries, PathsAreInByteOrderWhereNamesShareTheirStart) {
  TempDir project;
  // "longname" fills all eight bytes of the sort key, so its neighbours tie there and are ordered
  // by the full name. The folder 2024 is visited before "2024 b.mdx", yet in whole paths the space
  // (0x20) sorts before the slash (0x2F), so "c/2024 b.mdx" must precede "c/2024/06/z.md"; only
  // the final sort of the paths achieves that.
  std::vector<std::string> expected = {
      "c/longname-b.md", "c/longname-A.md", "c/longname/x.md", "c/longname.md", "c/longname!.md",
      "c/2024-recap.md", "c/2024/a.md",     "c/2024.md",       "c/2024 b.mdx",  "c/2024/06/z.md",
  };
  for (const std::string& path : expected) project.write("src/content/" + path, "x");
  std::sort(expected.begin(), expected.end());
  Result<std::vector<ContentCollection>> listed = list_content_entries(project.path().string());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 1u);
  std::vector<std::string> paths;
  for (const ContentFile& file : listed.value()[0].files) paths.push_back(file.path);
  EXPECT_EQ(paths, expected);
}

TEST(ListContentEntries, Failures) {
  TempDir project;
  EXPECT_EQ(list_content_entries((project.path() / "nope").string()).error(),
            "Project root is not a directory");
  // The project folder itself exists here, so the root check passes and the error comes from
  // looking for src/content.
  EXPECT_EQ(list_content_entries(project.path().string()).error(),
            "Missing or inaccessible src/content (\"" + project.path().string() +
                "/src/content\"): No such file or directory (os error 2)");
}

TEST(ContentCollections, CreateAndDelete) {
  TempDir project;
  std::string root = project.path().string();
  // Without src/content, creating a collection creates both.
  ASSERT_TRUE(create_content_collection(root, "  docs \n").ok());
  // Trimming comes before the control character check, so the newline at the end of the argument
  // is no error.
  EXPECT_TRUE(directory_exists(project.path() / "src/content/docs"));

  // The calls run while the array is built, so docs must exist by now and "docs" must fail as a
  // duplicate. The blank name is trimmed to nothing, which is not a plain name.
  const std::pair<std::string, std::string> failures[] = {
      {create_content_collection(root, "docs").error(), "\"docs\" already exists in src/content."},
      {create_content_collection(root, "a/b").error(), "Invalid collection name."},
      {create_content_collection(root, "..").error(), "Invalid collection name."},
      {create_content_collection(root, "  ").error(), "Invalid collection name."},
      {delete_content_collection(root, "blog").error(), "Collection \"blog\" does not exist."},
      {delete_content_collection(root, "a\\b").error(), "Invalid collection name."},
  };
  for (const auto& [message, expected] : failures) EXPECT_EQ(message, expected);

  project.write("src/content/docs/guides/intro.md", "intro");
  ASSERT_TRUE(delete_content_collection(root, " docs ").ok());
  EXPECT_FALSE(anything_at(project.path() / "src/content/docs"));
  Result<std::vector<TrashEntry>> trash = list_trash(root);
  ASSERT_EQ(trash.value().size(), 1u);
  // The trash records the trimmed collection name, not a path from the project root.
  EXPECT_EQ(trash.value()[0].original_path, "docs");

  // Restoring brings back the nested file and also removes the entry from the trash list.
  ASSERT_TRUE(restore_from_trash(root, trash.value()[0].id).ok());
  EXPECT_EQ(testing::read_text(project.path() / "src/content/docs/guides/intro.md"), "intro");
  EXPECT_TRUE(list_trash(root).value().empty());
}

TEST(ContentCollections, DeletingALinkedCollectionMovesItsTarget) {
  TempDir project;
  std::string root = project.path().string();
  project.write("src/content/real/a.md", "a");
  fs::create_directory_symlink(project.path() / "src/content/real",
                               project.path() / "src/content/alias");
  fs::create_directory_symlink(project.path() / "src/content", project.path() / "src/content/all");
  // The target is an existing folder, so the refusal comes from leaving the content root, not from
  // a dangling link.
  TempDir outside;
  fs::create_directory_symlink(outside.path(), project.path() / "src/content/away");

  EXPECT_EQ(delete_content_collection(root, "away").error(), "Path escapes content directory.");
  // A link to src/content itself would move the whole content folder: refused.
  EXPECT_EQ(delete_content_collection(root, "all").error(), "Path escapes content directory.");
  // Locating alias follows the link, so the place handed to the trash is real, not the link.
  ASSERT_TRUE(delete_content_collection(root, "alias").ok());
  EXPECT_FALSE(anything_at(project.path() / "src/content/real"));
  EXPECT_TRUE(anything_at(project.path() / "src/content/alias"));  // the dangling link stays
}

}  // namespace
}  // namespace tessaline
