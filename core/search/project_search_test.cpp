/*
 * Runs project_search over small projects written to disk and compares the hits as flattened text.
 * Where one file holds the matches, the whole string is compared. Where several do, the tests look
 * for substrings, because hits follow the order in which the file system lists the files.
 */
#include "core/search/project_search.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

using testing::TempDir;

// Joins hits as path:line:col:preview, each closed by a bar, so one string comparison checks their
// number, order and fields together. Failures get a prefix that sets them apart from an empty
// result.
std::string describe(const Result<std::vector<SearchHit>>& result) {
  if (!result.ok()) return "error: " + result.error();
  std::string text;
  for (const SearchHit& hit : result.value()) {
    text += hit.path + ":" + std::to_string(hit.line) + ":" + std::to_string(hit.col) + ":" +
            hit.preview + "|";
  }
  return text;
}

class ProjectSearch : public ::testing::Test {
 protected:
  // Case-sensitive by default here, whereas SearchQuery itself defaults to ignoring case.
  Result<std::vector<SearchHit>> search(const char* query, bool case_sensitive = true,
                                        bool whole_word = false, bool use_regex = false) {
    return project_search(project.path().string(), {query, case_sensitive, whole_word, use_regex});
  }
  TempDir project;
};

TEST_F(ProjectSearch, HitsColumnsAndPreviews) {
  project.write("src/content/blog/a.md", "the cat sat\nconcatenate\ncat cat\n\xC3\xA9" "cat\r\n");
  EXPECT_EQ(describe(search("cat", true, true)), "blog/a.md:1:5:the cat sat|blog/a.md:3:1:cat cat|");
  // A two-byte character before the match gives column 3; \r\n is not part of the line.
  EXPECT_EQ(describe(search("\xC3\xA9" "cat")), "blog/a.md:4:1:\xC3\xA9" "cat|");
  EXPECT_EQ(describe(search("cat$", true, false, true)),
            "blog/a.md:3:5:cat cat|blog/a.md:4:3:\xC3\xA9" "cat|");
  // A blank query is an empty success, not an error.
  EXPECT_EQ(describe(search("   ")), "");
  EXPECT_EQ(describe(search("(", true, false, true)), "error: Invalid pattern: missing ): (");

  std::string long_line(100, 'a');
  for (int i = 0; i < 200; ++i) long_line += "\xC3\xA9";  // 300 characters
  project.write("src/content/blog/a.md", long_line + "\n");
  Result<std::vector<SearchHit>> hits = search("a");
  ASSERT_EQ(hits.value().size(), 1u);
  // The preview is cut by characters, not bytes: 100 single-byte and 140 two-byte characters make
  // 240 characters in 380 bytes.
  EXPECT_EQ(hits.value()[0].preview, long_line.substr(0, 100 + 140 * 2));
}

TEST_F(ProjectSearch, WhichFilesAreSearched) {
  for (const char* name : {"notes.MD", "post.Mdx", "page.markdown", "data.txt", ".hidden/h.md"}) {
    project.write(std::string("src/content/blog/") + name, "needle\n");
  }
  // "needle\n" is 7 bytes, so this file is exactly 524288 bytes, the largest size still searched.
  project.write("src/content/blog/exact.md", "needle\n" + std::string(524288 - 7, 'x'));
  project.write("src/content/blog/large.md", "needle\n" + std::string(600000, 'x'));
  std::string found = describe(search("needle"));
  for (const char* path : {"blog/notes.MD", "blog/post.Mdx", "blog/.hidden/h.md", "blog/exact.md"}) {
    EXPECT_NE(found.find(path + std::string(":1:1:needle|")), std::string::npos) << path;
  }
  for (const char* path : {"page.markdown", "data.txt", "large.md"}) {
    EXPECT_EQ(found.find(path), std::string::npos) << path;
  }
}

TEST_F(ProjectSearch, OneBadFileFailsTheWholeSearch) {
  // The good files give the workers hits that must be discarded. The bad file doesn't contain the
  // query; reading it is enough to fail the search.
  for (int i = 0; i < 40; ++i) project.write("src/content/blog/p" + std::to_string(i) + ".md", "needle\n");
  project.write("src/content/blog/latin1.md", "caf\xE9\n");
  EXPECT_EQ(describe(search("needle")), "error: File is not valid UTF-8 text.");
  EXPECT_EQ(describe(project_search((project.path() / "missing").string(), {"x", true, false, false})),
            "error: Missing or inaccessible src/content (\"" + project.path().string() +
                "/missing/src/content\"): No such file or directory (os error 2)");
}

TEST_F(ProjectSearch, FollowsNoFolderLinksButFileLinks) {
  TempDir outside;
  outside.write("elsewhere.md", "needle\n");
  project.write("src/content/blog/a.md", "needle\n");
  std::filesystem::create_directory_symlink(outside.path(), project.path() / "src/content/linked");
  std::filesystem::create_symlink(project.path() / "src/content/blog/a.md",
                                  project.path() / "src/content/blog/b.md");
  std::string found = describe(search("needle"));
  // The hit carries the link's own name, not that of its target a.md.
  EXPECT_NE(found.find("blog/b.md:1:1"), std::string::npos);
  EXPECT_EQ(found.find("elsewhere"), std::string::npos);
}

}  // namespace
}  // namespace tessaline
