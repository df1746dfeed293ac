#include "core/content/stamp_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "core/support/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

TEST(StampProvesUnchanged, Table) {
  const RecordedText mine_kept{std::make_shared<const std::string>("mine"), {}};
  const RecordedText mine_digest{nullptr, digest_of("mine")};
  struct Case {
    int64_t disk_stamp;
    std::optional<RecordedText> recorded;
    const char* disk_text;
    bool unchanged;
  };
  const Case cases[] = {
      {100, std::nullopt, "anything", true},  // handed out after the clock passed it
      {101, std::nullopt, "anything", false},
      {100, mine_kept, "mine", true},
      {100, mine_kept, "theirs", false},      // rewritten within the stamp's tick
      {100, mine_kept, "mine ", false},
      {99, mine_kept, "mine", false},         // an older stamp is still another stamp
      {100, mine_digest, "mine", true},
      {100, mine_digest, "theirs", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_proves_unchanged(c.disk_stamp, 100, c.recorded, c.disk_text), c.unchanged)
        << c.disk_stamp << " " << c.disk_text << (c.recorded && c.recorded->text ? " kept" : "");
  }
}

TEST(DigestOf, TellsTextsApart) {
  EXPECT_EQ(digest_of("a"), digest_of("a"));
  EXPECT_NE(digest_of("a"), digest_of("b"));
  EXPECT_NE(digest_of(""), digest_of(std::string_view("\0", 1)));
}

// Whether what was recorded for key at stamp tells text from other text, and how: "kept",
// "digest", or "none" when nothing was recorded.
std::string recorded_as(const StampRecords& records, const EntryKey& key, int64_t stamp,
                        const std::string& text) {
  std::optional<RecordedText> recorded = records.recorded(key, stamp);
  if (!recorded) return "none";
  EXPECT_TRUE(recorded->matches(text)) << text;
  EXPECT_FALSE(recorded->matches(text + " changed")) << text;
  return recorded->text ? "kept" : "digest";
}

TEST(StampRecords, OneStampPerEntryAndABoundOnEntries) {
  StampRecords records(2);
  const EntryKey post{1, 10, "post.md"};
  const EntryKey other{1, 10, "other.md"};
  const EntryKey third{1, 11, "post.md"};
  ASSERT_TRUE(records.record(post, 100, "v1"));
  EXPECT_EQ(recorded_as(records, post, 100, "v1"), "kept");
  EXPECT_EQ(recorded_as(records, post, 101, "v1"), "none");
  EXPECT_EQ(recorded_as(records, other, 100, "v1"), "none");

  ASSERT_TRUE(records.record(post, 105, "v2"));  // the newer stamp replaces the older
  EXPECT_EQ(recorded_as(records, post, 100, "v1"), "none");
  EXPECT_EQ(recorded_as(records, post, 105, "v2"), "kept");

  ASSERT_TRUE(records.record(other, 100, "o"));
  EXPECT_FALSE(records.record(third, 100, "t"));  // full: the caller waits instead
  EXPECT_TRUE(records.record(post, 106, "v3"));   // known entries still update
}

// Only the texts of the entries recorded last are kept whole, within a count and a size; the
// rest become digests, which still tell their text from any other.
TEST(StampRecords, KeepsTheNewestTextsWholeAndDigestsTheRest) {
  StampRecords records(100, 2, 10);
  const EntryKey a{1, 10, "a.md"};
  const EntryKey b{1, 10, "b.md"};
  const EntryKey c{1, 10, "c.md"};
  ASSERT_TRUE(records.record(a, 1, "aaa"));
  ASSERT_TRUE(records.record(b, 1, "bbb"));
  ASSERT_TRUE(records.record(a, 2, "aaaa"));  // saved again: the newest, kept once
  ASSERT_TRUE(records.record(c, 1, "ccc"));   // three kept: b, the oldest, goes
  EXPECT_EQ(recorded_as(records, a, 2, "aaaa"), "kept");
  EXPECT_EQ(recorded_as(records, b, 1, "bbb"), "digest");
  EXPECT_EQ(recorded_as(records, c, 1, "ccc"), "kept");

  ASSERT_TRUE(records.record(b, 2, "bbbbbbbb"));  // 8 + 3 bytes: past 10, c goes
  EXPECT_EQ(recorded_as(records, c, 1, "ccc"), "digest");
  EXPECT_EQ(recorded_as(records, b, 2, "bbbbbbbb"), "kept");
  EXPECT_EQ(recorded_as(records, a, 2, "aaaa"), "digest");

  ASSERT_TRUE(records.record(a, 3, std::string(11, 'a')));  // larger than the allowance
  EXPECT_EQ(recorded_as(records, a, 3, std::string(11, 'a')), "digest");
  EXPECT_EQ(recorded_as(records, b, 2, "bbbbbbbb"), "kept");
  for (int stamp = 3; stamp < 50; ++stamp) {  // the byte count never drifts
    ASSERT_TRUE(records.record(b, stamp, std::string(stamp % 7, 'b')));
    ASSERT_TRUE(records.record(c, stamp, std::string(stamp % 5, 'c')));
  }
  EXPECT_EQ(recorded_as(records, b, 49, std::string(0, 'b')), "kept");
  EXPECT_EQ(recorded_as(records, c, 49, std::string(4, 'c')), "kept");
}

TEST(EntryKey, IsTheSameForEverySpellingOfAFolder) {
  testing::TempDir project;
  project.write("blog/post.md", "x");
  UniqueFd plain(::open((project.path() / "blog").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  UniqueFd dotted(::open((project.path() / "blog/./../blog").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  UniqueFd root(::open(project.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::optional<EntryKey> a = entry_key(plain.get(), "post.md");
  std::optional<EntryKey> b = entry_key(dotted.get(), "post.md");
  std::optional<EntryKey> c = entry_key(root.get(), "post.md");
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->device == b->device && a->folder == b->folder && a->name == b->name);
  EXPECT_NE(a->folder, c->folder);
  EXPECT_EQ(entry_key(-1, "post.md"), std::nullopt);
}

}  // namespace
}  // namespace tessaline
