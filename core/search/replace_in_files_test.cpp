/*
 * Exercises text replacement in two layers: replace_all_matches on strings with patterns from
 * build_search_regex, then project_replace_in_files on temporary projects. The project tests check
 * the answered paths or error together with the file contents, and history counts or the log show
 * whether a snapshot was taken. Steps in the multi-file test depend on earlier ones, since each
 * starts from the text and history the previous one left.
 */
#include "core/search/replace_in_files.h"

#include <gtest/gtest.h>

#include "core/safety/history.h"
#include "core/search/search_pattern.h"
#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

TEST(ReplaceAllMatches, TemplatesAndLiterals) {
  struct Case {
    const char* query;
    bool use_regex;
    const char* text;
    const char* replacement;
    const char* expected;
  };
  // The empty-match row runs as follows: "baaac" matches empty at 0, then 1 to 4, then empty at 4,
  // which is skipped because the previous match ended there, then empty at 5. That makes three X's
  // around the copied b and c.
  const Case cases[] = {
      {"cat", false, "cat cat", "dog", "dog dog"},
      {"cat", false, "cat", "$1", "$1"},                      // literal: $ means nothing
      {"(\\w+)-(\\w+)", true, "left-right", "$2-$1", "right-left"},
      {"(\\w+)-(\\w+)", true, "a-b", "$$", "$"},
      {"(\\w+)-(\\w+)", true, "a-b", "[$9]", "[]"},           // no such group
      {"(\\w+)-(\\w+)", true, "a-b", "${1}x", "ax"},
      {"(\\w+)-(\\w+)", true, "a-b", "$1x", ""},              // a group named 1x
      {"(\\w+)-(\\w+)", true, "a-b", "$0!", "a-b!"},
      {"(?P<word>\\w+)", true, "hi", "<$word>", "<hi>"},
      {"(?P<word>\\w+)", true, "hi", "<${word}s>", "<his>"},
      {"(\\w+)", true, "hi", "${}", ""},                       // an empty name: nothing
      {"(\\w+)", true, "hi", "a$", "a$"},                      // a lone $ is literal
      {"(\\w+)", true, "hi", "${1", "${1"},                    // no closing brace
      {"(\\w+)", true, "hi", "$-1", "$-1"},
      {"(a)|b", true, "b", "[$1]", "[]"},                      // group not in the match
      {"a*", true, "baaac", "X", "XbXcX"},                     // empty matches
      {"\\s+", true, "a \n b", "_", "a_b"},                    // across lines
      {"^title", true, "title: a\ntitle: b", "T", "T: a\ntitle: b"},  // ^ is the file start
  };
  for (const Case& c : cases) {
    // Case matters and whole_word is off in every row. One use_regex value goes to both the
    // builder and the replacement, so template rows always have a regular expression behind them.
    auto pattern = build_search_regex(c.query, true, false, c.use_regex);
    ASSERT_TRUE(pattern.ok()) << c.query;
    EXPECT_EQ(replace_all_matches(*pattern.value(), c.text, c.replacement, c.use_regex), c.expected)
        << c.query << " / " << c.replacement;
  }
}

TEST(ProjectReplaceInFiles, RewritesChangedFilesOnlyEachWithOneVersion) {
  TempDir project;
  std::string root = project.path().string();
  project.write("src/content/blog/a.md", "cat cat\ncat\n");
  project.write("src/content/blog/b.md", "no match\n");
  project.write("src/content/blog/c.md", "CAT\n");

  // The first flag is case sensitivity, so "CAT" in c.md does not match and only a.md is answered.
  Result<std::vector<std::string>> changed = project_replace_in_files(
      root, {"cat", true, false, false}, "dog", {"blog/a.md", "blog/b.md", "blog/c.md"});
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_EQ(changed.value(), std::vector<std::string>{"blog/a.md"});
  EXPECT_EQ(read_text(project.path() / "src/content/blog/a.md"), "dog dog\ndog\n");
  // Three matches on two lines still make one version, because the file is written once with all
  // its replacements.
  EXPECT_EQ(list_file_history(root, "blog/a.md").value().size(), 1u);
  EXPECT_TRUE(list_file_history(root, "blog/b.md").value().empty());

  // A replacement that reproduces the match changes nothing: not written, not listed.
  changed = project_replace_in_files(root, {"(dog)", true, false, true}, "$1", {"blog/a.md"});
  EXPECT_TRUE(changed.value().empty());
  // The count staying at one shows that equal text returns before the write, which is where a
  // snapshot would be taken.
  EXPECT_EQ(list_file_history(root, "blog/a.md").value().size(), 1u);

  // A refused path fails the command after the files before it were rewritten.
  changed = project_replace_in_files(root, {"dog", true, false, false}, "cow",
                                     {"blog/a.md", "../../escape.md", "blog/c.md"});
  // Locating stops at the refused path, so c.md never becomes a job, while a.md is rewritten
  // before the error is answered.
  EXPECT_EQ(changed.error(), "Invalid path");
  EXPECT_EQ(read_text(project.path() / "src/content/blog/a.md"), "cow cow\ncow\n");
  EXPECT_EQ(list_file_history(root, "blog/a.md").value().size(), 2u);

  // One file named twice (as listed, or in another spelling) is rewritten once per mention,
  // in order, as if the mentions ran one after the other.
  project.write("src/content/blog/twice.md", "a\n");
  // Each mention doubles the text, 1 to 2 to 4 to 8 letters. Parallel workers could read the same
  // old text and lose a doubling, so the repeated file forces a single worker.
  changed = project_replace_in_files(root, {"a", true, false, false}, "aa",
                                     {"blog/twice.md", "blog/./twice.md", "blog/twice.md"});
  EXPECT_EQ(changed.value(), (std::vector<std::string>{"blog/twice.md", "blog/./twice.md", "blog/twice.md"}));
  EXPECT_EQ(read_text(project.path() / "src/content/blog/twice.md"), "aaaaaaaa\n");

  // A blank query is answered with an empty list before any pattern is built or folder opened.
  EXPECT_TRUE(project_replace_in_files(root, {"  ", true, false, false}, "x", {"blog/a.md"}).value().empty());
  EXPECT_EQ(project_replace_in_files(root, {"(", true, false, true}, "x", {"blog/a.md"}).error(),
            "Invalid pattern: missing ): (");
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

TEST(ProjectReplaceInFiles, SnapshotFailureIsLoggedAndTheFileStillRewritten) {
  TempDir project;
  TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // A plain file in the folder's place makes the snapshot fail, while the content file itself
  // stays writable.
  project.write(".tessaline/history", "a file where the history folder belongs");
  project.write("src/content/a.md", "cat");
  Result<std::vector<std::string>> changed = project_replace_in_files(
      project.path().string(), {"cat", true, false, false}, "dog", {"a.md"});
  // A failed snapshot is only a warning, so the path still counts as changed.
  EXPECT_EQ(changed.value(), std::vector<std::string>{"a.md"});
  EXPECT_EQ(read_text(project.path() / "src/content/a.md"), "dog");
  EXPECT_NE(read_text(data.path() / "com.tessaline.editor/tessaline.log")
                .find("history before replace: Could not resolve path: Not a directory (os error 20)"),
            std::string::npos);
}

}  // namespace
}  // namespace tessaline
