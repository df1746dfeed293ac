/*
 * Exercises the history functions against real files in a temporary project folder, checking what
 * ends up on disk as well as what the calls return. Snapshots go in through
 * append_history_snapshot, or through its stage, finish and drop steps where a half-done save
 * matters, and come back through list_file_history and read_file_history. Clock readings are
 * passed in explicitly, so the names of version files can be predicted. Some tests plant an
 * index.json by hand or give it a second hard link first, to steer which way the next snapshot
 * writes the index.
 */
#include "core/safety/history.h"

#include <gtest/gtest.h>

#include "core/project/paths.h"

#include <filesystem>

#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

// Passed as now, so version names and index text are known beforehand; the numbers added to it are
// milliseconds.
constexpr int64_t kNoon = 1765800000000;  // a fixed clock reading

// GoogleTest builds a new fixture for each test, so no history carries over from one test to the
// next.
class History : public ::testing::Test {
 protected:
  std::string root() const { return project.path().string(); }
  // Opens the project anew on each call, so successive snapshots share nothing but what is on
  // disk.
  RootedDir dir() const { return std::move(open_project_dir(root()).value()); }
  fs::path folder(std::string_view relative) const {
    return project.path() / ".tessaline/history" / hash_rel_path(relative);
  }
  TempDir project;
};

TEST(HashRelPath, IsTheSha256OfThePathAsGiven) {
  EXPECT_EQ(hash_rel_path("blog/post.md"),
            "6ebcef4ada82f784a7cce3d525bebc8137536da5be65525bb3665630eb9bd597");
  EXPECT_EQ(hash_rel_path(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The path is hashed byte for byte: a doubled slash or a leading space gives another key, hence
  // a separate history.
  EXPECT_NE(hash_rel_path("blog//post.md"), hash_rel_path("blog/post.md"));
  EXPECT_NE(hash_rel_path(" blog/post.md"), hash_rel_path("blog/post.md"));
}

// Snapshots v0 to v20 are stamped kNoon to kNoon + 200. The last one makes 21 records, one over
// the limit, so the record stamped kNoon is cut and its file removed, leaving kNoon + 10 as the
// oldest.
TEST_F(History, KeepsTheNewestTwentyVersions) {
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "v" + std::to_string(i), kNoon + i * 10).ok());
  }
  auto versions = list_file_history(root(), "blog/a.md").value();
  ASSERT_EQ(versions.size(), 20u);
  EXPECT_EQ(versions.front().timestamp, kNoon + 200);  // newest first
  EXPECT_EQ(versions.back().timestamp, kNoon + 10);
  EXPECT_EQ(versions.front().size, 3u);
  EXPECT_FALSE(anything_at(folder("blog/a.md") / (std::to_string(kNoon) + ".md")));  // pruned
  // The entry's folder still exists here; the error comes from opening the pruned version file.
  EXPECT_EQ(read_file_history(root(), "blog/a.md", kNoon).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(read_file_history(root(), "blog/a.md", kNoon + 200).value(), "v20");
  // Counted on disk, not from the index, so a version file left behind after pruning would show.
  // The extension test leaves index.json out.
  int files = 0;
  for (const auto& item : fs::directory_iterator(folder("blog/a.md"))) files += item.path().extension() == ".md";
  EXPECT_EQ(files, 20);
}

// The second snapshot finds the kNoon file present and takes kNoon + 1, and the third takes kNoon
// + 2. The list is newest first, so index 2 is the first text.
TEST_F(History, SnapshotsInOneMillisecondKeepTheirOwnFiles) {
  ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "first", kNoon).ok());
  ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "second", kNoon).ok());
  ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "third", kNoon).ok());
  auto versions = list_file_history(root(), "blog/a.md").value();
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(read_file_history(root(), "blog/a.md", versions[2].timestamp).value(), "first");
  EXPECT_EQ(read_file_history(root(), "blog/a.md", versions[1].timestamp).value(), "second");
  EXPECT_EQ(read_file_history(root(), "blog/a.md", versions[0].timestamp).value(), "third");
  EXPECT_EQ(versions[2].timestamp, kNoon);
}

// Pins the exact bytes: two-space indent, size before timestamp, no final newline. Equal text is
// not merged, so saving "same" twice gives two records of 4 bytes.
TEST_F(History, IndexFileFormat) {
  ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "same", kNoon).ok());
  ASSERT_TRUE(append_history_snapshot(dir(), "blog/a.md", "same", kNoon + 5).ok());
  EXPECT_EQ(read_text(folder("blog/a.md") / "index.json"),
            "{\n  \"versions\": [\n    {\n      \"size\": 4,\n      \"timestamp\": 1765800000000\n"
            "    },\n    {\n      \"size\": 4,\n      \"timestamp\": 1765800000005\n    }\n  ]\n}");
}

TEST_F(History, DamagedOrForeignIndexes) {
  project.write(".tessaline/history/" + hash_rel_path("a.md") + "/index.json", "{oops");
  // Listing reports a damaged index as an error, while the next snapshot treats it as having no
  // records and writes a new one.
  EXPECT_NE(list_file_history(root(), "a.md").error().find("parse error"), std::string::npos);
  ASSERT_TRUE(append_history_snapshot(dir(), "a.md", "x", kNoon).ok());  // starts afresh
  EXPECT_EQ(list_file_history(root(), "a.md").value().size(), 1u);

  // Foreign records are carried over; odd timestamps list as 0 and delete nothing when pruned.
  std::string foreign = R"({"versions": [{"timestamp": "soon", "size": -3, "note": "kept"}, 7,
    {"timestamp": 1.5, "size": 2}]})";
  project.write(".tessaline/history/" + hash_rel_path("b.md") + "/index.json", foreign);
  auto versions = list_file_history(root(), "b.md").value();
  ASSERT_EQ(versions.size(), 3u);
  // "soon" and 1.5 are not integers and 7 is not an object, so all three records keep the default
  // timestamp of 0. The size -3 is refused as negative, which leaves 0, while the size 2 is taken.
  for (const HistoryVersion& version : versions) EXPECT_EQ(version.timestamp, 0);
  EXPECT_EQ(versions[0].size, 0u);  // equal timestamps keep the index order
  EXPECT_EQ(versions[1].size, 0u);
  EXPECT_EQ(versions[2].size, 2u);
  // Four records are well below the limit, so nothing is pruned and the foreign ones are written
  // back along with the new one.
  ASSERT_TRUE(append_history_snapshot(dir(), "b.md", "y", kNoon).ok());
  std::string index = read_text(folder("b.md") / "index.json");
  EXPECT_NE(index.find("\"note\": \"kept\""), std::string::npos) << index;

  // Nested deeper than a value can be copied safely: damaged, and the next snapshot starts afresh.
  const std::string deep = R"({"versions": )" + std::string(30000, '[') + std::string(30000, ']') + "}";
  project.write(".tessaline/history/" + hash_rel_path("d.md") + "/index.json", deep);
  EXPECT_EQ(list_file_history(root(), "d.md").error(), "nesting deeper than 512 levels");
  ASSERT_TRUE(append_history_snapshot(dir(), "d.md", "x", kNoon).ok());
  EXPECT_EQ(list_file_history(root(), "d.md").value().size(), 1u);

  // A list without a versions array is empty, not an error.
  project.write(".tessaline/history/" + hash_rel_path("c.md") + "/index.json", "[1, 2]");
  // Valid JSON that is not an object.
  EXPECT_TRUE(list_file_history(root(), "c.md").value().empty());
  // No history folder exists for this path at all.
  EXPECT_TRUE(list_file_history(root(), "never.md").value().empty());
}

TEST_F(History, DroppedSnapshotLeavesEveryListedVersionReadable) {
  // Counts regular files of any name, so a temporary index left behind would be noticed too.
  auto count_files = [&] {
    size_t files = 0;
    for (const auto& item : fs::directory_iterator(folder("a.md"))) files += item.is_regular_file();
    return files;
  };
  ASSERT_TRUE(append_history_snapshot(dir(), "a.md", "kept", kNoon).ok());

  // An index rewritten in place lists the version as soon as it is staged: dropped, it stays.
  Result<StagedSnapshot> listed = stage_history_snapshot(dir(), "a.md", "listed", -1, kNoon + 1);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // Staging in place has already cleared version_name, so the drop finds no file to unlink.
  drop_history_snapshot(listed.value());
  std::vector<HistoryVersion> versions = list_file_history(root(), "a.md").value();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(read_file_history(root(), "a.md", versions[0].timestamp).value(), "listed");

  // A staged replacement of the index lists nothing until finished: dropped, nothing remains.
  fs::create_hard_link(folder("a.md") / "index.json", project.path() / "second-name.json");
  const std::string index_before = read_text(folder("a.md") / "index.json");
  // With two names the index has a link count of 2, which rules out writing in place and forces
  // the staged replacement.
  Result<StagedSnapshot> dropped = stage_history_snapshot(dir(), "a.md", "dropped", -1, kNoon + 2);
  ASSERT_TRUE(dropped.ok()) << dropped.error();
  drop_history_snapshot(dropped.value());
  EXPECT_EQ(read_text(folder("a.md") / "index.json"), index_before);
  EXPECT_EQ(count_files(), 3u);  // index.json and the two versions

  Result<StagedSnapshot> staged = stage_history_snapshot(dir(), "a.md", "finished", -1, kNoon + 3);
  ASSERT_TRUE(staged.ok()) << staged.error();
  // No flush is needed between staging and finishing for the result to be visible; flushing
  // matters only for surviving a crash.
  ASSERT_TRUE(finish_history_snapshot(staged.value()).ok());
  versions = list_file_history(root(), "a.md").value();
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(read_file_history(root(), "a.md", versions[0].timestamp).value(), "finished");
}

TEST_F(History, IndexIsRewrittenInPlaceOnlyWhenThatLeavesItWholeAndReachesNothingElse) {
  // A second name for the index (a hard link from outside the history) is never written through.
  ASSERT_TRUE(append_history_snapshot(dir(), "a.md", "x", kNoon).ok());
  const fs::path outside = project.write("outside.json", "");
  // The name has to be free again, as a hard link cannot be made over an existing file.
  fs::remove(outside);
  fs::create_hard_link(folder("a.md") / "index.json", outside);
  const std::string before = read_text(outside);
  // The new index is renamed over index.json, so the outside name keeps the old file with its
  // single record.
  ASSERT_TRUE(append_history_snapshot(dir(), "a.md", "y", kNoon + 1).ok());
  EXPECT_EQ(read_text(outside), before);
  EXPECT_EQ(list_file_history(root(), "a.md").value().size(), 2u);

  // An index that gets shorter (a long size cut off by a short one) leaves no old byte behind.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(append_history_snapshot(dir(), "b.md", std::string(1000000 + i, 'b'), kNoon + i).ok());
  }
  // Cutting the record with the seven-digit size 1000000 and adding one with size 1 makes the text
  // six bytes shorter. The index is far below 4096 bytes, so its shrinking is what rules out the
  // write in place.
  ASSERT_TRUE(append_history_snapshot(dir(), "b.md", "s", kNoon + 20).ok());
  const std::string index = read_text(folder("b.md") / "index.json");
  EXPECT_EQ(index.substr(index.size() - 6), "\n  ]\n}");
  // Listing parses the whole file, so old bytes after the closing brace would turn this into a
  // parse error.
  EXPECT_EQ(list_file_history(root(), "b.md").value().size(), 20u);
}

TEST_F(History, Clearing) {
  ASSERT_TRUE(append_history_snapshot(dir(), "a.md", "x", kNoon).ok());
  ASSERT_TRUE(append_history_snapshot(dir(), "b.md", "x", kNoon).ok());
  ASSERT_TRUE(clear_file_history(root(), std::string("a.md")).ok());
  EXPECT_FALSE(anything_at(folder("a.md")));
  EXPECT_TRUE(anything_at(folder("b.md")));
  // Clearing a path that never had a history succeeds.
  ASSERT_TRUE(clear_file_history(root(), std::string("never.md")).ok());
  // Without a path the history folder is emptied but stays, unlike an entry's own folder, which
  // goes with its contents.
  ASSERT_TRUE(clear_file_history(root(), std::nullopt).ok());
  EXPECT_TRUE(directory_exists(project.path() / ".tessaline/history"));
  EXPECT_TRUE(fs::is_empty(project.path() / ".tessaline/history"));

  TempDir bare;
  ASSERT_TRUE(clear_file_history(bare.path().string(), std::nullopt).ok());
  EXPECT_FALSE(anything_at(bare.path() / ".tessaline"));  // nothing created
}

}  // namespace
}  // namespace tessaline
