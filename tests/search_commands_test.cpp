// Search and replace through the real binary.
#include <gtest/gtest.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

TEST(SearchCommands, HitsAndReplace) {
  RunningApp app;
  TempDir project;
  project.write("src/content/blog/a.md", "---\ntitle: Cat\n---\nThe cat sat.\n");
  std::string root = project.path().string();

  // The trailing space on the root must be trimmed by the command. Matching ignores case, so "cat"
  // also finds "Cat" in the title.
  Json hits = app.call("project_search", {{"projectRoot", root + " "}, {"query", "cat"},
                                          {"caseSensitive", false}, {"wholeWord", true},
                                          {"useRegex", false}}).json();
  EXPECT_EQ(to_json_text(hits),
            R"({"ok":true,"value":[{"path":"blog/a.md","line":2,"col":8,"preview":"title: Cat"},)"
            R"({"path":"blog/a.md","line":4,"col":5,"preview":"The cat sat."}]})");

  // A search flag has no default: leaving out wholeWord is an error, not false.
  Json missing_flag = app.call("project_search", {{"projectRoot", root}, {"query", "cat"},
                                                  {"caseSensitive", false}, {"useRegex", false}}).json();
  EXPECT_EQ(missing_flag["error"],
            "invalid args `wholeWord` for command `project_search`: command project_search missing "
            "required key wholeWord");

  // The path is given twice but must be reported once. $1 holds "cat", so "cat sat" becomes "cat
  // stood".
  Json changed = app.call("project_replace_in_files",
                          {{"projectRoot", root}, {"query", "(\\w+) sat"}, {"replacement", "$1 stood"},
                           {"caseSensitive", true}, {"wholeWord", false}, {"useRegex", true},
                           {"paths", {"blog/a.md", "blog/a.md"}}}).json();
  EXPECT_EQ(to_json_text(changed), R"({"ok":true,"value":["blog/a.md"]})");
  EXPECT_EQ(read_text(project.path() / "src/content/blog/a.md"), "---\ntitle: Cat\n---\nThe cat stood.\n");
  // One version, although the path was listed twice.
  Json versions = app.call("list_file_history", {{"projectRoot", root}, {"relativePath", "blog/a.md"}}).json();
  EXPECT_EQ(versions["value"].size(), 1u);
}

}  // namespace
}  // namespace tessaline::testing
