/*
 * Takes trash entries through their whole life in a temporary project on disk: moved in, listed,
 * restored, purged or expired. The tests check both the returned results and what is left on disk.
 * Entries come from move_path_to_trash with a fixed clock reading, or are written by hand where a
 * test needs unusual metadata. Within a test, later checks count on the entries earlier steps left
 * behind, so the steps can't be reordered freely.
 */
#include "core/safety/trash.h"

#include <gtest/gtest.h>

#include "core/project/paths.h"
#include "core/safety/history.h"
#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

// A fixed reading in place of now_ms(), so ids, timestamps and the metadata text can be compared
// exactly.
constexpr int64_t kNoon = 1765800000000;

class Trash : public ::testing::Test {
 protected:
  void SetUp() override { project.write("src/content/blog/post.md", "post"); }
  std::string root() const { return project.path().string(); }
  // Opens the project folder anew on each call. The temporary lives until the end of the calling
  // statement, long enough for the functions that take it by reference.
  RootedDir dir() const { return std::move(open_project_dir(root()).value()); }
  Location place(const char* relative) const {
    return std::move(safe_content_file_path(canonical_content_root(root()).value(), relative).value());
  }
  fs::path content(const char* relative) const { return project.path() / "src/content" / relative; }
  fs::path entry_dir(const TrashEntry& entry) const {
    return project.path() / ".tessaline/trash" / entry.id;
  }
  TempDir project;
};

TEST_F(Trash, MoveListRestore) {
  Result<TrashEntry> moved = move_path_to_trash(dir(), place("blog/post.md"), "blog/post.md", kNoon);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(moved.value().id, std::to_string(kNoon) + "_" + hash_rel_path("blog/post.md"));
  EXPECT_EQ(read_text(entry_dir(moved.value()) / "content.md"), "post");
  // Pins the stored text to the byte: key order, two-space indent and no line feed at the end.
  EXPECT_EQ(read_text(entry_dir(moved.value()) / "meta.json"),
            "{\n  \"deletedAtMs\": 1765800000000,\n  \"originalPath\": \"blog/post.md\"\n}");

  Result<std::vector<TrashEntry>> listed = list_trash(root());
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0].id, moved.value().id);
  EXPECT_EQ(listed.value()[0].deleted_at_ms, kNoon);

  // The collection folder is gone too; restoring brings it back.
  fs::remove(project.path() / "src/content/blog");
  // fs::remove takes away only an empty folder and throws on a full one, so the step above also
  // shows that the move left nothing in blog. The spaces around the id must be tolerated.
  ASSERT_TRUE(restore_from_trash(root(), " " + moved.value().id + " ").ok());
  EXPECT_EQ(read_text(content("blog/post.md")), "post");
  EXPECT_FALSE(anything_at(entry_dir(moved.value())));
}

// Both deletions ask for the id 1765800000000_<hash> of one path. The second finds it taken and
// moves on to 1765800000001, and that single millisecond also decides the listing order.
TEST_F(Trash, SameMillisecondDeletionsDoNotReplaceEachOther) {
  TrashEntry first = move_path_to_trash(dir(), place("blog/post.md"), "blog/post.md", kNoon).value();
  project.write("src/content/blog/post.md", "post again");
  TrashEntry second = move_path_to_trash(dir(), place("blog/post.md"), "blog/post.md", kNoon).value();
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(second.deleted_at_ms, kNoon + 1);
  EXPECT_EQ(read_text(entry_dir(first) / "content.md"), "post");
  EXPECT_EQ(read_text(entry_dir(second) / "content.md"), "post again");
  EXPECT_EQ(list_trash(root()).value()[0].id, second.id);  // newest first
}

// The refused entry stays in the trash for the rest of this test, which is why the listing further
// down holds two entries and 5_x, with the far older timestamp, comes second.
TEST_F(Trash, RestoreRefusals) {
  TrashEntry entry = move_path_to_trash(dir(), place("blog/post.md"), "blog/post.md", kNoon).value();
  project.write("src/content/blog/post.md", "a new file");
  EXPECT_EQ(restore_from_trash(root(), entry.id).error(),
            "A file already exists at the original path. Rename or remove it first.");
  EXPECT_EQ(read_text(content("blog/post.md")), "a new file");
  // A refused restore must leave both sides as they were: the new file in place and the deleted
  // one still in its entry.
  EXPECT_EQ(read_text(entry_dir(entry) / "content.md"), "post");

  // An id of acceptable form that names no entry gets a different answer from one that could step
  // out of the trash folder.
  EXPECT_EQ(restore_from_trash(root(), "1_abc").error(), "Trash entry not found.");
  EXPECT_EQ(restore_from_trash(root(), "..").error(), "Invalid trash id.");

  // Metadata without an original path lists with an empty one and cannot be restored.
  project.write(".tessaline/trash/5_x/meta.json", R"({"deletedAtMs": 5})");
  project.write(".tessaline/trash/5_x/content.md", "x");
  auto listed = list_trash(root()).value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].id, "5_x");
  EXPECT_EQ(listed[1].original_path, "");
  EXPECT_EQ(restore_from_trash(root(), "5_x").error(), "Bad trash metadata.");

  // Restoring where a path may not go is refused by the path rules.
  project.write(".tessaline/trash/6_y/meta.json", R"({"deletedAtMs": 6, "originalPath": "../x.md"})");
  // This entry has no content.md, yet the answer is about the path, so the original path is judged
  // before absent content is reported.
  EXPECT_EQ(restore_from_trash(root(), "6_y").error(), "Invalid path");

  // One unreadable meta.json fails the whole listing.
  project.write(".tessaline/trash/7_z/meta.json", "{oops");
  EXPECT_NE(list_trash(root()).error().find("parse error"), std::string::npos);
}

TEST_F(Trash, Purge) {
  TrashEntry entry = move_path_to_trash(dir(), place("blog/post.md"), "blog/post.md", kNoon).value();
  EXPECT_EQ(purge_trash(root(), std::string("..")).error(), "Invalid trash id.");
  // Purging an id that doesn't exist succeeds, and the next check makes sure it wasn't taken as a
  // request to empty the trash.
  ASSERT_TRUE(purge_trash(root(), std::string("1_unknown")).ok());
  EXPECT_TRUE(anything_at(entry_dir(entry)));
  ASSERT_TRUE(purge_trash(root(), entry.id).ok());
  EXPECT_FALSE(anything_at(entry_dir(entry)));
  project.write(".tessaline/trash/leftover/content.md", "x");  // no meta.json: only purge-all
  ASSERT_TRUE(purge_trash(root(), std::nullopt).ok());
  // Purge-all empties the trash folder but keeps the folder itself; is_empty would throw if it
  // were gone.
  EXPECT_TRUE(fs::is_empty(project.path() / ".tessaline/trash"));

  // With no trash at all, purging succeeds and must not create .tessaline as a side effect.
  TempDir bare;
  ASSERT_TRUE(purge_trash(bare.path().string(), std::nullopt).ok());
  EXPECT_FALSE(anything_at(bare.path() / ".tessaline"));
}

TEST_F(Trash, ExpirySweepKeepsThirtyDaysToTheMillisecond) {
  const int64_t now = kNoon;
  struct Case {
    const char* id;
    std::string meta;
    bool survives;
  };
  // The limit is strict: with 2592000000 ms kept, a stamp of 1763208000000 is exactly 30 days old
  // and stays, while 1763207999999 goes. Entries without a numeric stamp stay too; reading a
  // missing stamp or the string "0" as zero would delete them.
  const Case cases[] = {
      {"exactly", "{\"deletedAtMs\": " + std::to_string(now - kTrashKeptMs) + "}", true},
      {"older", "{\"deletedAtMs\": " + std::to_string(now - kTrashKeptMs - 1) + "}", false},
      {"recent", "{\"deletedAtMs\": " + std::to_string(now - 1000) + "}", true},
      {"no-stamp", "{\"originalPath\": \"a.md\"}", true},
      {"string-stamp", "{\"deletedAtMs\": \"0\"}", true},
      {"damaged", "{oops", true},
  };
  // The damaged entry lies among the others during the sweep, so it must not stop the older one
  // from being removed, although the same text makes list_trash fail.
  for (const Case& c : cases) project.write(std::string(".tessaline/trash/") + c.id + "/meta.json", c.meta);
  sweep_expired_trash(dir(), now);
  for (const Case& c : cases) {
    EXPECT_EQ(anything_at(project.path() / ".tessaline/trash" / c.id), c.survives) << c.id;
  }
}

}  // namespace
}  // namespace tessaline
