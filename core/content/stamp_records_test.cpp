#include "core/content/stamp_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "core/support/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

TEST(StampProvesUnchanged, Table) {
  const ContentDigest mine = digest_of("mine");
  struct Case {
    int64_t disk_stamp;
    std::optional<ContentDigest> recorded;
    const char* disk_text;
    bool unchanged;
  };
  const Case cases[] = {
      {100, std::nullopt, "anything", true},  // handed out after the clock passed it
      {101, std::nullopt, "anything", false},
      {100, mine, "mine", true},
      {100, mine, "theirs", false},           // rewritten within the stamp's tick
      {99, mine, "mine", false},              // an older stamp is still another stamp
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_proves_unchanged(c.disk_stamp, 100, c.recorded, c.disk_text), c.unchanged)
        << c.disk_stamp << " " << c.disk_text;
  }
}

TEST(DigestOf, TellsTextsApart) {
  EXPECT_EQ(digest_of("a"), digest_of("a"));
  EXPECT_NE(digest_of("a"), digest_of("b"));
  EXPECT_NE(digest_of(""), digest_of(std::string_view("\0", 1)));
}

TEST(StampRecords, OneStampPerEntryAndABoundOnEntries) {
  StampRecords records(2);
  const EntryKey post{1, 10, "post.md"};
  const EntryKey other{1, 10, "other.md"};
  const EntryKey third{1, 11, "post.md"};
  ASSERT_TRUE(records.record(post, 100, digest_of("v1")));
  EXPECT_EQ(records.recorded(post, 100), digest_of("v1"));
  EXPECT_EQ(records.recorded(post, 101), std::nullopt);
  EXPECT_EQ(records.recorded(other, 100), std::nullopt);

  ASSERT_TRUE(records.record(post, 105, digest_of("v2")));  // the newer stamp replaces the older
  EXPECT_EQ(records.recorded(post, 100), std::nullopt);
  EXPECT_EQ(records.recorded(post, 105), digest_of("v2"));

  ASSERT_TRUE(records.record(other, 100, digest_of("o")));
  EXPECT_FALSE(records.record(third, 100, digest_of("t")));  // full: the caller waits instead
  EXPECT_TRUE(records.record(post, 106, digest_of("v3")));   // known entries still update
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
