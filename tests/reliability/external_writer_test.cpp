// Another program writing an entry right after Tessaline read or saved it, sooner than the
// clock's tick, is still seen: the next save answers a conflict with that program's text
// instead of overwriting it.
#include <gtest/gtest.h>

#include "core/support/file_io.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

class ExternalWriter : public ::testing::Test {
 protected:
  void SetUp() override { project.write("src/content/blog/post.md", "---\ntitle: Start\n---\nBody\n"); }
  fs::path entry_file() const { return project.path() / "src/content/blog/post.md"; }

  Json call(const std::string& command, Json args) {
    args["projectRoot"] = project.path().string();
    args["relativePath"] = "blog/post.md";
    HttpReply reply = app.call(command, args);
    Json json = reply.json();
    EXPECT_EQ(json["ok"], true) << command << ": " << reply.body;
    return json["value"];
  }
  Json save(const std::string& content, const Json& stamp) {
    return call("write_content_file", {{"content", content}, {"expectedMtimeMs", stamp}});
  }

  // Another program's plain in-place rewrite, at once.
  std::string write_theirs(int round) {
    std::string theirs = "---\ntitle: Theirs " + std::to_string(round) + "\n---\nTheir body\n";
    EXPECT_TRUE(write_file(entry_file(), theirs).ok());
    return theirs;
  }

  void expect_conflict(const Json& saved, const std::string& theirs, int round) {
    ASSERT_EQ(saved["conflict"], true) << "round " << round << ": " << to_json_text(saved);
    EXPECT_EQ(saved["theirContent"], theirs);
    EXPECT_EQ(read_text(entry_file()), theirs) << "round " << round;
  }

  TempDir project;
  RunningApp app;
};

TEST_F(ExternalWriter, ChangeRightAfterAReadIsAConflict) {
  for (int round = 0; round < 150; ++round) {
    Json read = call("read_content_file", Json::object());
    std::string theirs = write_theirs(round);
    expect_conflict(save("---\ntitle: Mine\n---\nMy body\n", read["mtimeMs"]), theirs, round);
  }
}

TEST_F(ExternalWriter, ChangeRightAfterASaveIsAConflict) {
  Json stamp = call("read_content_file", Json::object())["mtimeMs"];
  for (int round = 0; round < 150; ++round) {
    Json saved = save("---\ntitle: Mine " + std::to_string(round) + "\n---\nMy body\n", stamp);
    ASSERT_EQ(saved["ok"], true) << "round " << round << ": " << to_json_text(saved);
    std::string theirs = write_theirs(round);
    expect_conflict(save("---\ntitle: Mine again\n---\nMy body\n", saved["mtimeMs"]), theirs, round);
    // Take their version as the writer would after "Reload", and go on from there.
    stamp = call("read_content_file", Json::object())["mtimeMs"];
  }
}

}  // namespace
}  // namespace tessaline::testing
