/*
 * Runs rooted lookups and the file operations that work on open folder descriptors against real
 * temporary folders, with links, a FIFO and clashing names planted in the way. A test plants its
 * obstacle by path, acts through a RootedDir or a descriptor taken from it, then compares results
 * and error texts. The file outside the root is the witness: if its text changes, or a new file
 * appears beside it, a link was followed. The expected texts carry Linux error numbers.
 */
#include "core/support/rooted_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

// A root folder with one file, beside an outside folder whose file must never change.
class RootedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_dir.write("blog/post.md", "old");
    outside.write("secret.txt", "secret");
    dir = std::move(RootedDir::open(root_dir.path()).value());
  }
  fs::path at(const char* relative) const { return root_dir.path() / relative; }

  TempDir root_dir;
  TempDir outside;
  // Declared last, so it is destroyed before the temporary folders are.
  RootedDir dir;
};

// Whatever lies at the temporary name, the write replaces the entry and nothing else.
TEST_F(RootedFiles, AtomicWriteNeverOpensWhatLiesAtItsTemporaryName) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& temp, const fs::path& outside);
    const char* error;  // nullptr: the write succeeds
  };
  const Case cases[] = {
      {"a stale temporary file", [](const fs::path& temp, const fs::path&) { std::ofstream(temp) << "stale"; },
       nullptr},
      {"a link to an outside file",
       [](const fs::path& temp, const fs::path& outside) { fs::create_symlink(outside / "secret.txt", temp); },
       nullptr},
      {"a dangling link",
       [](const fs::path& temp, const fs::path& outside) { fs::create_symlink(outside / "new.txt", temp); },
       nullptr},
      {"a folder", [](const fs::path& temp, const fs::path&) { fs::create_directory(temp); },
       "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    // The cases share one root, so the target's text and the temporary name are reset before each
    // of them.
    root_dir.write("blog/post.md", "old");
    // The obstacle counts only if it lies at the very name write_atomic_at will use, so the name
    // is asked for, not spelled out.
    fs::path temp = at("blog") / atomic_write_temp_name("post.md");
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    c.plant(temp, outside.path());
    UniqueFd folder = std::move(dir.open_below("blog", O_PATH | O_DIRECTORY, Links::kRefuse).value());
    Status written = write_atomic_at(folder.get(), "post.md", "new");
    if (c.error == nullptr) {
      EXPECT_TRUE(written.ok()) << c.name << ": " << written.error();
      EXPECT_EQ(read_text(at("blog/post.md")), "new") << c.name;
      // symlink_status looks at the entry itself; exists on the bare path would follow a dangling
      // link and report nothing there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << c.name;
    } else {
      EXPECT_EQ(written.error(), c.error) << c.name;
      EXPECT_EQ(read_text(at("blog/post.md")), "old") << c.name;
    }
    EXPECT_EQ(read_text(outside.path() / "secret.txt"), "secret") << c.name;
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(outside.path() / "new.txt")) << c.name;
  }
}

TEST_F(RootedFiles, NewFilesNeverReplaceAnything) {
  fs::create_symlink(outside.path() / "secret.txt", at("blog/link.md"));
  // The dangling link is the sharpest case: a check that followed it would find the name free, and
  // the write would then create new.txt outside.
  fs::create_symlink(outside.path() / "new.txt", at("blog/dangling.md"));
  UniqueFd folder = std::move(dir.open_below("blog", O_PATH | O_DIRECTORY, Links::kRefuse).value());
  for (const char* name : {"post.md", "link.md", "dangling.md"}) {
    EXPECT_EQ(write_new_file_at(folder.get(), name, "x").error(), "File exists (os error 17)") << name;
  }
  EXPECT_TRUE(write_new_file_at(folder.get(), "fresh.md", "x").ok());
  EXPECT_EQ(read_text(at("blog/post.md")), "old");
  EXPECT_EQ(read_text(outside.path() / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside.path() / "new.txt"));
}

TEST_F(RootedFiles, RemovingATreeRemovesLinksNotWhatTheyName) {
  // One link sits directly in the tree and another two folders further down; a removal that
  // descended through the first would delete secret.txt itself.
  fs::create_directory_symlink(outside.path(), at("blog/out"));
  fs::create_directories(at("blog/deep/er"));
  fs::create_symlink(outside.path() / "secret.txt", at("blog/deep/er/s.md"));
  ASSERT_TRUE(remove_tree_at(dir.fd(), "blog").ok());
  EXPECT_FALSE(fs::exists(at("blog")));
  EXPECT_EQ(read_text(outside.path() / "secret.txt"), "secret");
}

TEST_F(RootedFiles, OnlyRegularFilesAreReadAndAFifoNeverBlocks) {
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(at("blog/pipe.md").c_str(), 0644), 0);
  // The target is a regular file in the same folder, so the refusal below is due to the link
  // alone.
  fs::create_symlink("post.md", at("blog/alias.md"));
  UniqueFd folder = std::move(dir.open_below("blog", O_PATH | O_DIRECTORY, Links::kRefuse).value());
  EXPECT_EQ(read_utf8_at(folder.get(), "pipe.md").error(), kNotRegularFileMessage);
  EXPECT_EQ(read_utf8_at(dir.fd(), "blog").error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_utf8_at(folder.get(), "alias.md").error(),
            "Refused: \"alias.md\" goes through a symbolic link.");
  EXPECT_EQ(read_utf8_at(folder.get(), "post.md").value(), "old");
}

TEST_F(RootedFiles, LocateRefusals) {
  std::string deep;
  // Counting from 0 to 256 inclusive gives 257 folders, and x.md makes 258 pieces. The walk
  // refuses more than 256 before it looks at anything, so none of them need exist.
  for (int i = 0; i <= kMaxFolderDepth; ++i) deep += "a/";
  struct Case {
    std::string relative;
    Links links;
    std::string error;
  };
  fs::create_directory_symlink(outside.path(), at("out"));
  // The explicit length 8 keeps the NUL and the b after it; a bare literal would end at blog/a.
  // The two out/secret.txt rows differ only in the mode: following meets an absolute target
  // outside the root, refusing stops at the link and names it.
  const Case cases[] = {
      {std::string("blog/a\0b", 8), Links::kFollowInside, kControlCharacterMessage},
      {"blog/\x7f", Links::kRefuse, kControlCharacterMessage},
      {deep + "x.md", Links::kFollowInside, "Could not resolve path: File name too long (os error 36)"},
      {"out/secret.txt", Links::kFollowInside, "Path escapes project folder."},
      {"out/secret.txt", Links::kRefuse, "Refused: \"out\" goes through a symbolic link."},
      {"../x", Links::kRefuse, "Path escapes project folder."},
      {"blog/post.md/x", Links::kRefuse, "Could not resolve path: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dir.locate(c.relative, c.links).error(), c.error) << c.relative.substr(0, 40);
  }
}

// The one-call open takes plain paths with no link on them; everything else is left to the
// walk (none), whichever way the link points.
TEST_F(RootedFiles, PlainFoldersOpenInOneCallAndAnythingElseIsLeftToTheWalk) {
  root_dir.write("blog/2024/trip.md", "trip");
  fs::create_directory_symlink(outside.path(), at("out"));
  fs::create_directory_symlink("blog", at("inside"));
  struct Case {
    const char* relative;
    bool opened;
  };
  // Empty, "." and ".." pieces are turned down before any system call; "blog/2024/" is among them
  // because its final slash leaves an empty last piece. The links, the file and the missing name
  // are refused by the kernel.
  const Case cases[] = {
      {"blog", true},         {"blog/2024", true},     {"out", false},       {"inside", false},
      {"inside/2024", false}, {"blog/post.md", false}, {"missing", false},   {"blog/../blog", false},
      {"./blog", false},      {"blog//2024", false},   {"", false},          {"blog/2024/", false},
  };
  // With openat2 off, even the plain paths answer none, which sends open_existing_dir on to
  // locate. The first round needs a kernel that has the call.
  for (bool with_openat2 : {true, false}) {
    use_openat2(with_openat2);
    for (const Case& c : cases) {
      std::optional<RootedDir> folder = dir.open_plain_dir(c.relative);
      EXPECT_EQ(folder.has_value(), c.opened && with_openat2) << c.relative << (with_openat2 ? "" : " (no openat2)");
      if (!folder) continue;
      EXPECT_EQ(folder->path(), dir.path() / c.relative);
      // Looks for a known entry through the descriptor, since path() is only joined text and would
      // match even if the wrong folder were open.
      EXPECT_TRUE(stat_at(folder->fd(), c.relative == std::string("blog") ? "2024" : "trip.md").has_value());
    }
  }
  // The switch is shared by the whole process, so leaving it off would put later tests on the
  // walk.
  use_openat2(true);
}

TEST_F(RootedFiles, MissingFoldersAreCreatedNeverThroughALink) {
  Result<Location> place = dir.locate("new/deeper/post.md", Links::kRefuse);
  ASSERT_TRUE(place.ok()) << place.error();
  EXPECT_EQ(place.value().missing, (std::vector<std::string>{"new", "deeper"}));
  // Another program puts a link where the first folder goes, after the lookup.
  fs::create_directory_symlink(outside.path(), at("new"));
  // mkdirat answers EEXIST for the planted link, which is tolerated because a real folder may have
  // appeared meanwhile; the open with O_NOFOLLOW that follows is what refuses it.
  EXPECT_EQ(create_missing_folders(place.value()).error(),
            "Refused: \"new\" goes through a symbolic link.");
  EXPECT_FALSE(fs::exists(outside.path() / "deeper"));
}

TEST_F(RootedFiles, ListsAFolderSortedByNameBytesWithItsTypes) {
  root_dir.write("blog/Zeta.md", "");
  root_dir.mkdir("blog/alpha");
  fs::create_symlink("post.md", at("blog/link"));
  UniqueFd folder = std::move(dir.open_below("blog", O_PATH | O_DIRECTORY, Links::kRefuse).value());
  Result<std::vector<FolderItem>> items = list_folder(folder.get());
  ASSERT_TRUE(items.ok()) << items.error();
  std::vector<std::pair<std::string, unsigned char>> seen;
  for (const FolderItem& item : items.value()) seen.emplace_back(item.name, item.type);
  // Bytes, not letters, set the order: Z is 0x5A and a is 0x61, so Zeta.md precedes alpha. The
  // link keeps its own type, not that of post.md.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, unsigned char>>{
                      {"Zeta.md", DT_REG}, {"alpha", DT_DIR}, {"link", DT_LNK}, {"post.md", DT_REG}}));
}

}  // namespace
}  // namespace tessaline
