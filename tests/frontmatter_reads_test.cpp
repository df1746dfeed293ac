// read_content_frontmatters through the real binary: many entries' frontmatter in one call,
// each answered as read_content_file would answer it, in the order asked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// Compares a batch read of frontmatter with single reads of the same files, which serve as the
// reference. Each test writes its own entries into an empty temporary project, then goes through
// reads for calls that must succeed or error for calls that must fail; both add the project root
// on the way. Where a test passes modification stamps, they come from earlier answers, so that the
// batch read can report a file as unchanged instead of sending its text again.
class FrontmatterReads : public ::testing::Test {
 protected:
  Json with_root(Json args) const {
    args["projectRoot"] = project.path().string();
    return args;
  }
  Json call(const std::string& command, const Json& args) { return app.call(command, with_root(args)).json(); }
  // A null known leaves knownMtimes out of the request instead of sending null. The check is an
  // EXPECT because a fatal ASSERT cannot stand in a function that returns a value.
  Json reads(const Json& paths, const Json& known = nullptr) {
    Json args{{"relativePaths", paths}};
    if (!known.is_null()) args["knownMtimes"] = known;
    Json reply = call("read_content_frontmatters", args);
    EXPECT_EQ(reply["ok"], true) << reply;
    return reply["value"];
  }
  std::string error(const Json& args) {
    Json reply = call("read_content_frontmatters", args);
    EXPECT_EQ(reply["ok"], false) << reply;
    return reply.value("error", "");
  }

  RunningApp app;
  TempDir project;
  TempDir outside;
};

TEST_F(FrontmatterReads, EachEntryAnswersAsItsOwnReadInTheOrderAsked) {
  project.write("src/content/blog/post.md", "---\ntitle: A\ndraft: true\n---\nBody\n");
  project.write("src/content/blog/crlf.md", "---\r\ntitle: B\r\n---\r\nBody\r\n");
  project.write("src/content/blog/plain.md", "Just text\n");
  project.write("src/content/blog/open.md", "---\ntitle: C\nno closing fence\n");
  project.write("src/content/blog/touched.md", "---\ntitle: D\n---\n");
  project.write("package.json", "{}");
  fs::create_symlink(outside.write("secret.md", "---\nsecret: yes\n---\n"), project.path() / "src/content/blog/out.md");
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the call.
  ASSERT_EQ(::mkfifo((project.path() / "src/content/blog/fifo.md").c_str(), 0644), 0);

  // Takes the stamp from the single read, so the files must be written before the table below is
  // built.
  auto stamp = [&](const char* path) {
    return call("read_content_file", {{"relativePath", path}})["value"]["mtimeMs"].get<int64_t>();
  };
  struct Case {
    const char* path;
    std::optional<int64_t> known;
    Json expected;  // without mtimeMs, which is compared with read_content_file's
  };
  // A bad path fails its own element, not the whole call. A stamp equal to the file's gives
  // unchanged instead of the text; one that is 1 too low, or 0, gives the frontmatter again. The
  // fences and the line break before the closing one are left out, CRLF included, and a block that
  // is never closed counts as none.
  const Case cases[] = {
      {"blog/post.md", std::nullopt, {{"frontmatter", "title: A\ndraft: true"}}},
      {"blog/crlf.md", std::nullopt, {{"frontmatter", "title: B"}}},
      {"blog/plain.md", std::nullopt, {{"frontmatter", ""}}},
      {"blog/open.md", std::nullopt, {{"frontmatter", ""}}},
      {"blog/post.md", stamp("blog/post.md"), {{"unchanged", true}}},
      {"blog/touched.md", stamp("blog/touched.md") - 1, {{"frontmatter", "title: D"}}},
      {"blog/missing.md", std::nullopt, {{"error", "No such file or directory (os error 2)"}}},
      {"blog/out.md", std::nullopt, {{"error", "Path escapes content directory"}}},
      {"blog/fifo.md", std::nullopt, {{"error", "Not a regular file."}}},
      {"blog/../../package.json", std::nullopt, {{"error", "Invalid path"}}},
      {"blog", std::nullopt, {{"error", "Is a directory (os error 21)"}}},
      {"", std::nullopt, {{"error", "Empty path"}}},
      {"blog/crlf.md", 0, {{"frontmatter", "title: B"}}},
  };
  Json paths = Json::array();
  Json known = Json::array();
  for (const Case& c : cases) {
    paths.push_back(c.path);
    // One value per path: null stands where a row has no stamp, so the two lists stay aligned.
    known.push_back(c.known ? Json(*c.known) : Json(nullptr));
  }
  Json results = reads(paths, known);
  ASSERT_EQ(results.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A copy, because keys already checked are erased below; what remains must equal the row
    // exactly, so an unexpected extra key fails the test.
    Json result = results[i];
    EXPECT_EQ(result.begin().key(), "relativePath") << c.path;
    EXPECT_EQ(result["relativePath"], c.path);
    Json single = call("read_content_file", {{"relativePath", c.path}});
    if (c.expected.contains("error")) {
      EXPECT_EQ(single["error"], c.expected["error"]) << c.path;  // the table states the single read's answer
    } else {
      EXPECT_EQ(result["mtimeMs"], single["value"]["mtimeMs"]) << c.path;
      EXPECT_EQ(result.back(), result["mtimeMs"]) << c.path << ": mtimeMs comes last";
      result.erase("mtimeMs");
      // Rows with a stamp are skipped here: the one for post.md expects unchanged and has no
      // frontmatter key to look up.
      if (!c.known) {
        EXPECT_EQ(c.expected["frontmatter"], single["value"]["frontmatter"]) << c.path;
      }
    }
    result.erase("relativePath");
    EXPECT_EQ(result, c.expected) << c.path;
  }
  // knownMtimes may be left out, and an empty list is an empty answer.
  EXPECT_EQ(reads({"blog/post.md"})[0]["frontmatter"], "title: A\ndraft: true");
  EXPECT_EQ(reads(Json::array()), Json::array());
}

TEST_F(FrontmatterReads, BadArgumentsFailTheCall) {
  Json too_many = Json::array();
  // Counts from 0 through 20000, which makes 20001 paths, one over the limit.
  for (int i = 0; i <= 20000; ++i) too_many.push_back("a.md");
  const std::string prefix = "invalid args `relativePaths` for command `read_content_frontmatters`: ";
  const struct {
    Json args;
    std::string message;
  } cases[] = {
      {Json::object(), prefix + "command read_content_frontmatters missing required key relativePaths"},
      {{{"relativePaths", "a.md"}}, prefix + "invalid type: string \"a.md\", expected an array of strings"},
      {{{"relativePaths", {"a.md", 3}}}, prefix + "invalid type: integer 3, expected a string (element 1)"},
      {{{"relativePaths", too_many}}, prefix + "invalid length 20001, expected at most 20000 strings"},
      {{{"relativePaths", {"a.md"}}, {"knownMtimes", {1, 2}}}, "knownMtimes must have one value per path."},
      {{{"relativePaths", {"a.md"}}, {"knownMtimes", Json::array()}}, "knownMtimes must have one value per path."},
      {{{"relativePaths", {"a.md"}}, {"knownMtimes", {1.5}}},
       "invalid args `knownMtimes` for command `read_content_frontmatters`: "
       "invalid type: floating point 1.5, expected a 64-bit signed integer or null (element 0)"},
  };
  project.mkdir("src/content");
  // The argument dump is cut to 200 characters, or the row with 20001 paths would flood the
  // failure text.
  for (const auto& c : cases) EXPECT_EQ(error(c.args), c.message) << c.args.dump().substr(0, 200);
  // Goes to app directly, since call would overwrite this projectRoot with the temporary project.
  Json no_project = app.call("read_content_frontmatters", {{"projectRoot", (outside.path() / "none").string()},
                                                          {"relativePaths", {"a.md"}}}).json();
  EXPECT_EQ(no_project["ok"], false);
  EXPECT_EQ(no_project["error"], app.call("read_content_file", {{"projectRoot", (outside.path() / "none").string()},
                                                               {"relativePath", "a.md"}}).json()["error"]);
}

// Enough entries that the workers interleave: every answer must still be its own entry's.
TEST_F(FrontmatterReads, ManyEntriesReadTogetherEqualTheirSingleReads) {
  Json paths = Json::array();
  for (int i = 0; i < 400; ++i) {
    // The 7 folders and the 4 kinds of text share no factor, so each kind turns up in each folder.
    std::string path = "notes/" + std::to_string(i % 7) + "/entry-" + std::to_string(i) + ".md";
    std::string text;
    switch (i % 4) {
      case 0: text = "---\ntitle: Entry " + std::to_string(i) + "\n---\nBody " + std::to_string(i) + "\n"; break;
      case 1: text = "---\r\nindex: " + std::to_string(i) + "\r\n---\r\n" + std::string(20000 + i, 'x'); break;
      case 2: text = "No frontmatter " + std::to_string(i); break;
      // The length tells these entries apart: 300 letters for entry 3, 39900 for entry 399.
      case 3: text = "---\nlong: " + std::string(i * 100, 'y') + "\n---\n"; break;
    }
    project.write("src/content/" + path, text);
    paths.push_back(path);
    // Adds 8 missing paths, after entries 0, 50 and so on up to 350. The list then holds 408
    // paths, and an index in it is no longer the entry's number.
    if (i % 50 == 0) paths.push_back("notes/missing-" + std::to_string(i) + ".md");
  }
  Json results = reads(paths);
  ASSERT_EQ(results.size(), paths.size());
  Json known = Json::array();
  for (size_t i = 0; i < paths.size(); ++i) {
    Json single = call("read_content_file", {{"relativePath", paths[i]}});
    ASSERT_EQ(results[i]["relativePath"], paths[i]);
    if (single["ok"] == true) {
      EXPECT_EQ(results[i]["frontmatter"], single["value"]["frontmatter"]) << paths[i];
      EXPECT_EQ(results[i]["mtimeMs"], single["value"]["mtimeMs"]) << paths[i];
    } else {
      EXPECT_EQ(results[i]["error"], single["error"]) << paths[i];
    }
    // A missing path has no stamp; null keeps its place in the list.
    known.push_back(results[i].value("mtimeMs", Json(nullptr)));
  }
  Json again = reads(paths, known);
  for (size_t i = 0; i < paths.size(); ++i) {
    // Unchanged must appear exactly where the first round gave a stamp, so a missing path must not
    // be reported as unchanged.
    EXPECT_EQ(again[i].contains("unchanged"), results[i].contains("mtimeMs")) << paths[i];
  }
}

}  // namespace
}  // namespace tessaline::testing
