#include "core/content/entry_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/support/clock.h"

#include <filesystem>

#include "core/project/paths.h"
#include "core/safety/history.h"
#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

TEST(SplitFrontmatter, Table) {
  struct Case {
    const char* text;
    const char* frontmatter;
    const char* body;  // nullptr: no frontmatter, the body is the whole text
  };
  const Case cases[] = {
      {"---\ntitle: A\n---\nHello\n", "title: A", "Hello"},
      {"---\r\ntitle: A\r\n---\r\nHello\r\n", "title: A", "Hello"},
      {"\n\n---\ntitle: A\n---\nHello", "title: A", "Hello"},  // leading blank lines skipped
      {" \t\xE2\x80\x83---\na: 1\n---\n", "a: 1", ""},         // any Unicode white space
      {"---\ntitle: A\n---", "title: A", ""},                    // closing fence is the last line
      {"---\n---\nbody", "", "body"},
      {"---  \na: 1\n  ---\t\n\n  indented\n", "a: 1", "\n  indented"},  // fences are trimmed
      {"---\na: 1\nb: 2\n---\nx\n---\ny", "a: 1\nb: 2", "x\n---\ny"},  // first closing fence
      {"---\n  a: 1  \n---\n  body  ", "  a: 1  ", "  body  "},        // lines keep their spaces
      {"---", "", nullptr},                                            // no closing fence
      {"---\ntitle: A\n", "", nullptr},
      {"----\na: 1\n----\n", "", nullptr},                             // four dashes
      {"--- yaml\na: 1\n---\n", "", nullptr},                          // dashes then a word
      {"Hello\n---\n", "", nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    MarkdownParts parts = split_frontmatter(c.text);
    EXPECT_EQ(parts.frontmatter, c.frontmatter) << c.text;
    EXPECT_EQ(parts.body, c.body == nullptr ? c.text : c.body) << c.text;
  }
}

// Whatever whole lines of a file's start are given, the frontmatter told from them is the one
// of the whole file, or none; the whole file always tells it.
TEST(FrontmatterOfHead, EveryStartAgreesWithTheWholeFile) {
  const char* texts[] = {
      "---\ntitle: A\n---\nHello\n", "---\r\ntitle: A\r\n---\r\nHello\r\n", "\n\n---\ntitle: A\n---\nHello",
      " \t\xE2\x80\x83---\na: 1\n---\n", "---\ntitle: A\n---", "---\n---\nbody", "---  \na: 1\n  ---\t\n",
      "---\na: 1\n----\nb: 2\n---\n",  // a longer fence line first: its start alone reads as a fence
      "---\na: 1\n--- x\n---\n", "---", "---\ntitle: A\n", "----\na: 1\n----\n", "Hello\n---\n", "",
      "\n\n\n", "---\r\na: 1\r\n---\r",
  };
  for (std::string_view text : texts) {
    const std::string whole = split_frontmatter(text).frontmatter;
    EXPECT_EQ(frontmatter_of_head(text, true), whole) << text;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      std::optional<std::string> told = frontmatter_of_head(text.substr(0, cut), false);
      if (told) {
        EXPECT_EQ(*told, whole) << text << " cut at " << cut;
      }
    }
  }
}

TEST(FrontmatterOfHead, TellsAsSoonAsTheLinesDo) {
  struct Case {
    const char* head;
    std::optional<std::string> frontmatter;
  };
  const Case cases[] = {
      {"---\na: 1\n---\n", "a: 1"},
      {"---\na: 1\n---\nbody cut sh", "a: 1"},
      {"---\na: 1\n---", std::nullopt},  // the fence line may go on
      {"---\na: 1\n", std::nullopt},
      {"\n \n", std::nullopt},            // only white space so far
      {"Hello\n", ""},                   // no opening fence
      {"-", std::nullopt},
      {"--- yaml\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(frontmatter_of_head(c.head, false), c.frontmatter) << c.head;
}

TEST(AdaptLineEndings, Table) {
  struct Case {
    const char* old_text;
    const char* new_text;
    const char* expected;
  };
  const Case cases[] = {
      {"x\r\ny", "a\nb\n", "a\r\nb"},              // CRLF file without final newline
      {"x\n", "a", "a\n"},                          // LF file with final newline
      {"x\r\ny\r\n", "a\nb", "a\r\nb\r\n"},
      {"x\r\ny\r\nz\n", "a\r\nb\n", "a\r\nb\r\n"},  // CRLF majority
      {"x\r\ny\nz", "a\r\nb\r\n", "a\nb"},           // a tie is LF
      {"", "a\n", "a"},                             // an empty file has no final newline
      {"", "", ""},
      {"x\n", "", "\n"},
      {"x\r\n", "", "\r\n"},
      {"x", "a\n\n", "a\n"},                        // only one line ending removed
      {"x\r\ny\r\n", "a\rb", "a\rb\r\n"},           // lone CR left alone
      {"no newline", "a\nb", "a\nb"},
      {"\rx\ny\n", "a\r\nb\n", "a\nb\n"},             // a CR that ends no line counts for nothing
      {"\r\nx", "a\n", "a"},                           // CRLF as the very first line ending
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapt_line_endings(c.old_text, c.new_text), c.expected)
        << "old " << ::testing::PrintToString(std::string(c.old_text)) << " new "
        << ::testing::PrintToString(std::string(c.new_text));
  }
}

// The file's modification stamp, as the saves report it.
Result<int64_t> stamp_of(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Result<int64_t>::Error("no stamp");
  return Result<int64_t>::Ok(epoch_ms(info.st_mtim));
}

class EntryFiles : public ::testing::Test {
 protected:
  void SetUp() override { project.write("src/content/blog/post.md", "---\ntitle: A\n---\nBody\n"); }
  std::string root() const { return project.path().string(); }
  fs::path file(const char* relative) const { return project.path() / "src/content" / relative; }

  TempDir project;
};

TEST_F(EntryFiles, StaleStampIsAConflictAndChangesNothing) {
  int64_t stamp = stamp_of(file("blog/post.md")).value();
  Result<SaveResult> saved = write_content_file(root(), "blog/post.md", "new", stamp - 1);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_FALSE(saved.value().ok);
  EXPECT_TRUE(saved.value().conflict);
  EXPECT_EQ(saved.value().mtime_ms, std::nullopt);
  EXPECT_EQ(saved.value().their_content, "---\ntitle: A\n---\nBody\n");
  EXPECT_EQ(read_text(file("blog/post.md")), "---\ntitle: A\n---\nBody\n");
  EXPECT_EQ(stamp_of(file("blog/post.md")).value(), stamp);
  EXPECT_TRUE(list_file_history(root(), "blog/post.md").value().empty());

  // The same save without a stamp overwrites, after a snapshot of the old text.
  saved = write_content_file(root(), "blog/post.md", "new", std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(saved.value().ok);
  EXPECT_FALSE(saved.value().conflict);
  EXPECT_EQ(saved.value().mtime_ms, stamp_of(file("blog/post.md")).value());
  EXPECT_EQ(read_text(file("blog/post.md")), "new\n");
  auto versions = list_file_history(root(), "blog/post.md").value();
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(read_file_history(root(), "blog/post.md", versions[0].timestamp).value(),
            "---\ntitle: A\n---\nBody\n");
}

TEST_F(EntryFiles, MatchingStampSavesAndNewFilesSkipTheCheck) {
  int64_t stamp = stamp_of(file("blog/post.md")).value();
  Result<SaveResult> saved = write_content_file(root(), "blog/post.md", "same stamp", stamp);
  ASSERT_TRUE(saved.ok() && saved.value().ok);

  // A path that does not exist yet is created, folders included, whatever the stamp says.
  saved = write_content_file(root(), "blog/new/entry.mdx", "a\r\nb", 12345);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(saved.value().ok);
  EXPECT_EQ(read_text(file("blog/new/entry.mdx")), "a\r\nb");  // written exactly as received
  EXPECT_TRUE(list_file_history(root(), "blog/new/entry.mdx").value().empty());
  EXPECT_FALSE(anything_at(file("blog/new") / atomic_write_temp_name("entry.mdx")));
}

// Sets a file's modification time to a stamp, as a write by another program within the same
// clock tick would leave it.
void set_stamp(const fs::path& path, int64_t stamp) {
  timespec times[2] = {{stamp / 1000, (stamp % 1000) * 1000000}, {stamp / 1000, (stamp % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(EntryFiles, ChangeWithinTheTickOfASavedStampIsAConflictUntilReadAgain) {
  Result<SaveResult> saved = write_content_file(root(), "blog/post.md", "mine\n", std::nullopt);
  ASSERT_TRUE(saved.ok() && saved.value().ok);
  const int64_t stamp = *saved.value().mtime_ms;

  // The same text under the same stamp (rewritten in place, or only touched) is no change.
  ASSERT_TRUE(write_file(file("blog/post.md"), "mine\n").ok());
  set_stamp(file("blog/post.md"), stamp);
  saved = write_content_file(root(), "blog/post.md", "mine again\n", stamp);
  ASSERT_TRUE(saved.ok() && saved.value().ok) << (saved.ok() ? "conflict" : saved.error());
  const int64_t second = *saved.value().mtime_ms;

  // Other text under the stamp the save handed out: a conflict, theirs kept.
  ASSERT_TRUE(write_file(file("blog/post.md"), "theirs\n").ok());
  set_stamp(file("blog/post.md"), second);
  saved = write_content_file(root(), "blog/post.md", "mine, lost?\n", second);
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved.value().conflict);
  EXPECT_EQ(saved.value().their_content, "theirs\n");
  EXPECT_EQ(read_text(file("blog/post.md")), "theirs\n");

  // Reading it again restamps the file, so the old stamp stays a conflict and the new one saves.
  Result<MarkdownParts> read = read_content_file(root(), "blog/post.md");
  ASSERT_TRUE(read.ok() && read.value().mtime_ms);
  EXPECT_EQ(read.value().body, "theirs\n");
  EXPECT_NE(*read.value().mtime_ms, second);
  EXPECT_EQ(stamp_of(file("blog/post.md")).value(), *read.value().mtime_ms);
  EXPECT_TRUE(write_content_file(root(), "blog/post.md", "stale\n", second).value().conflict);
  saved = write_content_file(root(), "blog/post.md", "after reading\n", *read.value().mtime_ms);
  ASSERT_TRUE(saved.ok() && saved.value().ok);
  EXPECT_EQ(read_text(file("blog/post.md")), "after reading\n");

  // The same for an entry whose folders the save created.
  saved = write_content_file(root(), "blog/new/deeper/entry.md", "first\n", std::nullopt);
  ASSERT_TRUE(saved.ok() && saved.value().ok);
  const int64_t created = *saved.value().mtime_ms;
  ASSERT_TRUE(write_file(file("blog/new/deeper/entry.md"), "theirs\n").ok());
  set_stamp(file("blog/new/deeper/entry.md"), created);
  EXPECT_TRUE(write_content_file(root(), "blog/new/deeper/entry.md", "mine\n", created).value().conflict);
}

// The frontmatter read alone answers what read_content_file answers: the same stamp, and no
// "unchanged" for a file that changed within the tick of a stamp a save handed out.
TEST_F(EntryFiles, FrontmatterReadKeepsTheStampsOfTheFullRead) {
  ContentRoots content = std::move(open_project_folders(root()).value().content);
  Result<EntryFrontmatter> read = read_entry_frontmatter(content, "blog/post.md", std::nullopt);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().frontmatter, "title: A");
  EXPECT_EQ(read.value().mtime_ms, read_content_file(root(), "blog/post.md").value().mtime_ms);
  EXPECT_EQ(read_entry_frontmatter(content, "blog/post.md", read.value().mtime_ms).value().frontmatter, std::nullopt);

  Result<SaveResult> saved = write_content_file(root(), "blog/post.md", "---\ntitle: Mine\n---\n", std::nullopt);
  ASSERT_TRUE(saved.ok() && saved.value().ok);
  const int64_t stamp = *saved.value().mtime_ms;
  read = read_entry_frontmatter(content, "blog/post.md", stamp);
  EXPECT_EQ(read.value().frontmatter, std::nullopt);
  EXPECT_EQ(read.value().mtime_ms, stamp);

  ASSERT_TRUE(write_file(file("blog/post.md"), "---\ntitle: Theirs\n---\n").ok());
  set_stamp(file("blog/post.md"), stamp);
  read = read_entry_frontmatter(content, "blog/post.md", stamp);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().frontmatter, "title: Theirs");
  EXPECT_NE(read.value().mtime_ms, stamp);
  EXPECT_EQ(read.value().mtime_ms, stamp_of(file("blog/post.md")).value());
  EXPECT_TRUE(write_content_file(root(), "blog/post.md", "stale\n", stamp).value().conflict);
}

TEST_F(EntryFiles, FrontmatterReadStopsAtTheCap) {
  ContentRoots content = std::move(open_project_folders(root()).value().content);
  auto lines = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "key: a value of some length\n";
    return text;
  };
  const std::string past_cap = lines((256u << 10) / 28 + 1);
  const std::string fits = lines(4000);  // past the first read, within the cap
  struct Case {
    std::string text;
    Result<EntryFrontmatter> expected;
  };
  const Case cases[] = {
      {"---\n" + past_cap + "---\nbody", Result<EntryFrontmatter>::Error("The frontmatter is too long to read.")},
      {"---\n" + fits + "---\n" + past_cap, Result<EntryFrontmatter>::Ok({fits.substr(0, fits.size() - 1), 0})},
      {"---\n" + fits, Result<EntryFrontmatter>::Ok({"", 0})},  // no closing fence
      {"---\na: caf\xE9\n---\n", Result<EntryFrontmatter>::Error("File is not valid UTF-8 text.")},
  };
  for (const Case& c : cases) {
    project.write("src/content/blog/big.md", c.text);
    Result<EntryFrontmatter> read = read_entry_frontmatter(content, "blog/big.md", std::nullopt);
    ASSERT_EQ(read.ok(), c.expected.ok()) << read.error();
    EXPECT_EQ(read.error(), c.expected.error());
    if (c.expected.ok()) {
      EXPECT_EQ(read.value().frontmatter, c.expected.value().frontmatter);
    }
  }
}

TEST_F(EntryFiles, HistoryKeepsTheTextItWasGivenWhateverElseNamesTheFile) {
  // The entry has a second name, so its old file cannot simply become the version: a change
  // through that name must not reach the history.
  fs::create_hard_link(file("blog/post.md"), project.path() / "second-name.md");
  ASSERT_TRUE(write_content_file(root(), "blog/post.md", "second\n", std::nullopt).value().ok);
  ASSERT_TRUE(write_file(project.path() / "second-name.md", "changed elsewhere\n").ok());

  // Without another name the old file is the version; the entry is a file of its own.
  ASSERT_TRUE(write_content_file(root(), "blog/post.md", "third\n", std::nullopt).value().ok);
  std::vector<HistoryVersion> versions = list_file_history(root(), "blog/post.md").value();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(read_file_history(root(), "blog/post.md", versions[1].timestamp).value(), "---\ntitle: A\n---\nBody\n");
  EXPECT_EQ(read_file_history(root(), "blog/post.md", versions[0].timestamp).value(), "second\n");
  EXPECT_EQ(versions[0].size, 7u);
  EXPECT_EQ(read_text(file("blog/post.md")), "third\n");
  ASSERT_TRUE(write_file(file("blog/post.md"), "fourth, in place\n").ok());
  EXPECT_EQ(read_file_history(root(), "blog/post.md", versions[0].timestamp).value(), "second\n");
}

TEST_F(EntryFiles, ReadSplitsAndStamps) {
  Result<MarkdownParts> parts = read_content_file(root(), " blog/post.md ");
  ASSERT_TRUE(parts.ok()) << parts.error();
  EXPECT_EQ(parts.value().frontmatter, "title: A");
  EXPECT_EQ(parts.value().body, "Body");
  EXPECT_EQ(parts.value().mtime_ms, stamp_of(file("blog/post.md")).value());

  project.write("src/content/blog/latin1.md", "caf\xE9");
  EXPECT_EQ(read_content_file(root(), "blog/latin1.md").error(), "File is not valid UTF-8 text.");
  EXPECT_EQ(read_content_file(root(), "blog").error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_content_file(root(), "blog/missing.md").error(),
            "No such file or directory (os error 2)");
}

TEST_F(EntryFiles, MessagesOfCreateRenameDeleteAndSave) {
  project.write("src/content/blog/photo.png", "png");
  struct Case {
    const char* what;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"save .txt", write_content_file(root(), "blog/notes.txt", "x", std::nullopt).error(),
       "Only .md and .mdx files can be written."},
      {"create .markdown", create_content_file(root(), "blog/a.markdown", "x").error(),
       "Only .md and .mdx files can be created."},
      {"create existing", create_content_file(root(), " blog/post.md ", "x").error(),
       "A file already exists at blog/post.md. Choose a different name."},
      {"rename missing", rename_content_file(root(), "blog/gone.md", "blog/x.md").error(),
       "Source file does not exist."},
      {"rename to .txt", rename_content_file(root(), "blog/post.md", "blog/x.txt").error(),
       "Only .md and .mdx files are allowed."},
      {"rename onto", rename_content_file(root(), "blog/photo.png", "blog/post.md").error(),
       "A file already exists at blog/post.md. Choose a different name."},
      {"delete missing", delete_content_file(root(), "blog/gone.md").error(),
       "File does not exist."},
      {"delete folder", delete_content_file(root(), "blog").error(), "File does not exist."},
      {"escape", create_content_file(root(), "../x.md", "x").error(), "Invalid path"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, c.expected) << c.what;
}

TEST_F(EntryFiles, CreateRenameDelete) {
  ASSERT_TRUE(create_content_file(root(), "blog/post.mdx", "beside").ok());  // other extension
  ASSERT_TRUE(create_content_file(root(), "docs/guides/intro.md", "intro").ok());
  EXPECT_EQ(read_text(file("docs/guides/intro.md")), "intro");

  ASSERT_TRUE(rename_content_file(root(), "blog/post.mdx", "archive/2024/post.mdx").ok());
  EXPECT_FALSE(anything_at(file("blog/post.mdx")));
  EXPECT_EQ(read_text(file("archive/2024/post.mdx")), "beside");

  // Any file below src/content can be deleted into the trash, not only entries.
  project.write("src/content/blog/photo.png", "png");
  Result<TrashEntry> trashed = delete_content_file(root(), "blog/photo.png");
  ASSERT_TRUE(trashed.ok()) << trashed.error();
  EXPECT_EQ(trashed.value().original_path, "blog/photo.png");
  EXPECT_FALSE(anything_at(file("blog/photo.png")));
  EXPECT_EQ(read_text(project.path() / ".tessaline/trash" / trashed.value().id / "content.md"),
            "png");
}

// Past twenty versions a save makes its new file of the version the history stops listing.
// Whatever became of that version file meanwhile, nothing outside it is written, the entry
// gets the permissions of a new file, and every listed version keeps its text.
TEST_F(EntryFiles, SavesPastTheHistoryLimitReachNothingButTheExpiredVersion) {
  TempDir outside;
  const fs::path target = outside.write("target.md", "outside\n");
  const fs::path other_name = outside.path() / "second-name.md";
  const fs::path history = project.path() / ".tessaline/history" / hash_rel_path("blog/post.md");
  const fs::path temp = file("blog") / atomic_write_temp_name("post.md");
  const mode_t mask = ::umask(0);
  ::umask(mask);

  // Sizes of three digits, so the index keeps its length and is rewritten in place: every
  // save past twenty then reuses a version, larger or smaller than its new text.
  auto text_of_save = [](int i) { return "save " + std::to_string(i) + std::string(100 + i * 37 % 800, 'x') + "\n"; };
  auto save = [&](int i) {
    Result<SaveResult> saved = write_content_file(root(), "blog/post.md", text_of_save(i), std::nullopt);
    ASSERT_TRUE(saved.ok() && saved.value().ok) << "save " << i;
  };
  for (int i = 0; i < 20; ++i) save(i);
  std::vector<HistoryVersion> versions = list_file_history(root(), "blog/post.md").value();
  ASSERT_EQ(versions.size(), 20u);
  auto version_file = [&](size_t oldest) {
    return history / (std::to_string(versions[versions.size() - 1 - oldest].timestamp) + ".md");
  };
  // The five oldest, which the next saves expire, in turn: a second name outside, a link out,
  // private permissions, a FIFO, a folder. And a link out planted at the temporary name.
  fs::create_hard_link(version_file(0), other_name);
  const std::string linked_text = read_text(other_name);
  fs::remove(version_file(1));
  fs::create_symlink(target, version_file(1));
  fs::permissions(version_file(2), fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(version_file(3));
  ASSERT_EQ(::mkfifo(version_file(3).c_str(), 0600), 0);
  const fs::path folder_version = version_file(4);
  fs::remove(folder_version);
  fs::create_directories(folder_version / "inside");
  fs::create_symlink(target, temp);

  for (int i = 20; i < 30; ++i) {
    save(i);
    EXPECT_EQ(fs::status(file("blog/post.md")).permissions(), static_cast<fs::perms>(0666 & ~mask)) << i;
  }
  EXPECT_EQ(read_text(target), "outside\n");
  EXPECT_EQ(read_text(other_name), linked_text);
  EXPECT_EQ(read_text(file("blog/post.md")), text_of_save(29));
  EXPECT_FALSE(anything_at(temp));
  EXPECT_TRUE(fs::is_directory(folder_version / "inside")) << "a folder is never moved";
  versions = list_file_history(root(), "blog/post.md").value();
  ASSERT_EQ(versions.size(), 20u);
  for (size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(read_file_history(root(), "blog/post.md", versions[i].timestamp).value(), text_of_save(28 - static_cast<int>(i)));
  }
  size_t files = 0;
  for (const auto& item : fs::directory_iterator(history)) files += item.path().extension() == ".md";
  EXPECT_EQ(files, 20u + 1) << "the twenty listed versions and the folder";
}

TEST_F(EntryFiles, SnapshotFailureIsLoggedAndTheSaveGoesOn) {
  TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  project.write(".tessaline/history", "a file where the history folder belongs");
  Result<SaveResult> saved = write_content_file(root(), "blog/post.md", "kept", std::nullopt);
  ASSERT_TRUE(saved.ok() && saved.value().ok);
  EXPECT_EQ(read_text(file("blog/post.md")), "kept\n");
  std::string log = read_text(data.path() / "com.tessaline.editor/tessaline.log");
  EXPECT_NE(log.find("history snapshot: Could not resolve path: Not a directory (os error 20)"), std::string::npos) << log;
}

}  // namespace
}  // namespace tessaline
