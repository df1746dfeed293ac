// Pictures an entry names relative to its own file, through the real binary, on a copy of the
// fixture site whose posts live in content/posts.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// Checks where the entry image commands put a picture, which path and markup they answer, and
// which places they refuse. Each test has its own running binary and a temporary site, into which
// SetUp copies two folders of the fixture site, found from the binary: build/bin/tessaline leads
// three levels up to the folder holding examples. The tests send commands through call, which adds
// the project root, then compare the JSON answer and the files on disk.
fs::path fixture_site() {
  const char* binary = std::getenv("TESSALINE_BIN");
  fs::path bin = binary != nullptr ? fs::path(binary) : fs::absolute("build/bin/tessaline");
  return bin.parent_path().parent_path().parent_path() / "examples" / "content-layer-site";
}

class EntryImageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"content", "src"}) {
      // This also makes the site folder itself, which fs::copy would not: it creates the last
      // folder of its target path, but no missing parents.
      fs::create_directories(site() / folder);
      fs::copy(fixture_site() / folder, site() / folder, fs::copy_options::recursive);
    }
    picture = outside.write("Sea view.png", "png bytes");
  }
  fs::path site() const { return copy.path() / "site"; }
  Json call(const std::string& command, Json args) {
    args["projectRoot"] = site().string();
    return app.call(command, args).json();
  }

  TempDir copy;
  TempDir outside;
  fs::path picture;
  RunningApp app;
};

TEST_F(EntryImageCommands, ChosenPicturesGoBesideTheEntryOrIntoAChosenFolder) {
  EXPECT_EQ(to_json_text(call("entry_image_folder", {{"entryPath", "post/first-light/index.md"}})),
            R"({"ok":true,"value":"content/posts/first-light"})");
  // The angle brackets hold a link target with a space in it. The raw strings use the delimiter j
  // because the text itself contains )", which would end a plain one.
  EXPECT_EQ(to_json_text(call("save_entry_image", {{"entryPath", "post/first-light/index.md"},
                                                   {"sourcePath", picture.string()}, {"optimize", false}})),
            R"j({"ok":true,"value":{"path":"./Sea view.png","relativePath":"content/posts/first-light/Sea view.png",)j"
            R"j("alt":"Sea View","markdownFragment":"![Sea view](<./Sea view.png>)"}})j");
  EXPECT_EQ(read_text(site() / "content/posts/first-light/Sea view.png"), "png bytes");

  // targetDir counts from the project root, the answered path from the entry's folder:
  // content/posts/2025 is three levels deep, hence three times ../ before src/assets.
  Json chosen = call("save_entry_image", {{"entryPath", "post/2025/field-notes.md"}, {"targetDir", "src/assets"},
                                          {"sourcePath", picture.string()}, {"optimize", false}});
  EXPECT_EQ(chosen["value"]["path"], "../../../src/assets/Sea view.png") << chosen.dump();

  std::vector<int> bytes = {1, 2, 3};
  Json dropped = call("save_entry_markdown_image", {{"entryPath", "post/mdx-components.mdx"}, {"fileName", "diagram.png"},
                                                    {"bytes", bytes}, {"optimize", true}});
  EXPECT_EQ(dropped["value"]["markdownFragment"], "![diagram](./diagram.png)") << dropped.dump();
  EXPECT_TRUE(fs::exists(site() / "content/posts/diagram.png"));

  Json preview = call("read_project_image_preview", {{"url", "./cover.png"}, {"entryPath", "post/first-light/index.md"}});
  EXPECT_EQ(preview["value"].get<std::string>().substr(0, 22), "data:image/png;base64,") << preview.dump();
  // Without an entry, ./cover.png has no folder to start from; the answer is a success with null,
  // not an error.
  Json without_entry = call("read_project_image_preview", {{"url", "./cover.png"}});
  EXPECT_EQ(to_json_text(without_entry), R"({"ok":true,"value":null})");
}

TEST_F(EntryImageCommands, RefusesPlacesOutsideTheProject) {
  fs::create_directory_symlink(outside.path(), site() / "content/posts/away");
  // A null message means that the row checks the refusal alone and leaves its wording open.
  const std::pair<Json, const char*> cases[] = {
      {{{"entryPath", "post/first-light/index.md"}, {"targetDir", "../up"}}, "Invalid target directory."},
      {{{"entryPath", "post/first-light/index.md"}, {"targetDir", "content/posts/away"}},
       "Refused: \"content/posts/away\" goes through a symbolic link."},
      {{{"entryPath", "post/../../x.md"}}, nullptr},
      {{{"entryPath", "post/away/x.md"}}, nullptr},
  };
  for (const auto& [args, error] : cases) {
    Json request = args;
    request["sourcePath"] = picture.string();
    request["optimize"] = false;
    Json answer = call("save_entry_image", request);
    EXPECT_EQ(answer["ok"], false) << answer.dump();
    if (error != nullptr) {
      EXPECT_EQ(answer["error"], error) << answer.dump();
    }
  }
  // The planted link points here, so a picture saved through it would show up as a second item.
  EXPECT_EQ(fs::directory_iterator(outside.path())->path().filename(), "Sea view.png");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tessaline::testing
