// Image commands through the real binary: bytes arrive as a JSON array of integers.
#include <gtest/gtest.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

// Drives one running app through three command calls and checks both the JSON replies and the file
// left on disk. The temporary project holds a post first, and the image's folder and link are both
// derived from that post's path.
TEST(ImageCommands, SaveMarkdownImageOverTheBridge) {
  RunningApp app;
  TempDir project;
  project.write("src/content/blog/my-post.md", "x");
  std::string root = project.path().string();
  std::vector<int> bytes = {137, 80, 78, 71, 0, 255, 10};  // not a whole image: stored as is
  Json saved = app.call("save_markdown_image",
                        {{"projectRoot", root}, {"relativeContentPath", "blog/my-post.md"},
                         {"fileName", "Photo 1.png"}, {"bytes", bytes}, {"optimize", true}}).json();
  // Comparing text pins key order too. The link is relative to the post's folder: from
  // src/content/blog, ../../ climbs to src, then descends into images/blog/my-post.
  EXPECT_EQ(to_json_text(saved),
            R"j({"ok":true,"value":{"relativeImagePath":"src/images/blog/my-post/Photo 1.png",)j"
            R"j("markdownFragment":"![Photo 1](../../images/blog/my-post/Photo 1.png)"}})j");
  // The explicit length 7 keeps the bytes after the embedded zero; without it the expected string
  // would stop after 4.
  EXPECT_EQ(read_text(project.path() / "src/images/blog/my-post/Photo 1.png"),
            std::string("\x89PNG\0\xFF\n", 7));

  // 1 is in range and 256 is one past the byte maximum, so the error names element 1, counting
  // from zero.
  Json bad = app.call("save_markdown_image",
                      {{"projectRoot", root}, {"relativeContentPath", "blog/my-post.md"},
                       {"fileName", "a.png"}, {"bytes", {1, 256}}, {"optimize", false}}).json();
  EXPECT_EQ(bad["error"],
            "invalid args `bytes` for command `save_markdown_image`: invalid value: integer 256, "
            "expected a byte (integer 0 to 255) (element 1)");

  EXPECT_EQ(app.call("pick_image_source_file").json()["error"],
            "Native dialogs are not available in browser mode.");
}

}  // namespace
}  // namespace tessaline::testing
