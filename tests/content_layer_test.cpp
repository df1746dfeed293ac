// A site whose collections live where its content configuration puts them, through the real
// binary: the fixture site in examples/, copied.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// Finds the repository root by going up three levels from the binary, as from build/bin/tessaline,
// so a path set in TESSALINE_BIN must have the same depth below the root.
fs::path fixture_site() {
  const char* binary = std::getenv("TESSALINE_BIN");
  fs::path bin = binary != nullptr ? fs::path(binary) : fs::absolute("build/bin/tessaline");
  return bin.parent_path().parent_path().parent_path() / "examples" / "content-layer-site";
}

// Each test works on its own copy of the fixture, so it may create, change and delete entries
// freely.
class ContentLayerSite : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fixture_site(), site(), fs::copy_options::recursive);
    // A local install or build of the fixture may have left these folders; removing them gives
    // each run the same starting files. Absent folders are no error.
    for (const char* generated : {"node_modules", "dist"}) fs::remove_all(site() / generated);
  }
  fs::path site() const { return copy.path() / "site"; }
  // Returns the whole envelope, so tests can look at refusals too; value() is for calls that must
  // succeed.
  Json call(const std::string& command, Json args) {
    args["projectRoot"] = site().string();
    return app.call(command, args).json();
  }
  Json value(const std::string& command, const Json& args) {
    Json json = call(command, args);
    EXPECT_EQ(json["ok"], true) << command << ": " << json.dump();
    return json["value"];
  }

  TempDir copy;
  RunningApp app;
};

TEST_F(ContentLayerSite, ListsCollectionsUnderTheirAstroNames) {
  // Paths start with the collection's name, not its folder: "page/about.md" is
  // content/pages/about.md on disk. A collection that cannot be edited is still listed, with its
  // problem and no files.
  EXPECT_EQ(to_json_text(value("list_content_entries", Json::object())),
            R"([{"name":"author","loader":"file","problem":"\"author\" is read by file(); its entries cannot be edited here.","files":[]},)"
            R"({"name":"page","folder":"content/pages","pattern":"*.md","loader":"glob","files":[{"path":"page/about.md","name":"about.md"},{"path":"page/contact.md","name":"contact.md"}]},)"
            R"({"name":"post","folder":"content/posts","pattern":"**/*.{md,mdx}","loader":"glob","files":[)"
            R"({"path":"post/2025/field-notes.md","name":"field-notes.md"},)"
            R"({"path":"post/first-light/index.md","name":"index.md"},)"
            R"({"path":"post/mdx-components.mdx","name":"mdx-components.mdx"}]}])");
}

TEST_F(ContentLayerSite, EntryCommandsWorkInTheCollectionFolders) {
  ASSERT_EQ(call("create_content_file", {{"relativePath", "post/second.md"},
                                         {"content", "---\ntitle: Second\npubDate: 2025-09-01\n---\nA heron.\n"}})["ok"],
            true);
  EXPECT_EQ(read_text(site() / "content/posts/second.md"), "---\ntitle: Second\npubDate: 2025-09-01\n---\nA heron.\n");
  // The ten characters are a newline and "This post": the blank line after the frontmatter stays
  // in the body.
  EXPECT_EQ(value("read_content_file", {{"relativePath", "post/first-light/index.md"}})["body"].get<std::string>().substr(0, 10),
            "\nThis post");

  Json hits = value("project_search", {{"query", "heron"}, {"caseSensitive", false}, {"wholeWord", false},
                                       {"useRegex", false}});
  // The word occurs only in the entry created above, so exactly one hit is expected, under its
  // collection path.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["path"], "post/second.md");
  value("project_replace_in_files", {{"query", "heron"}, {"replacement", "crane"}, {"caseSensitive", false},
                                     {"wholeWord", false}, {"useRegex", false}, {"paths", {"post/second.md"}}});
  EXPECT_EQ(read_text(site() / "content/posts/second.md"), "---\ntitle: Second\npubDate: 2025-09-01\n---\nA crane.\n");

  // Trash and restore must both map the collection path to content/posts, and back to the same
  // place.
  Json trashed = value("delete_content_file", {{"relativePath", "post/second.md"}});
  EXPECT_FALSE(fs::exists(site() / "content/posts/second.md"));
  value("restore_from_trash", {{"trashId", trashed["id"]}});
  EXPECT_TRUE(fs::exists(site() / "content/posts/second.md"));

  // An image dropped into the body is linked relative to the entry where it now lives.
  Json saved = value("save_markdown_image", {{"relativeContentPath", "post/first-light/index.md"},
                                             {"fileName", "dot.png"}, {"bytes", {137, 80, 78, 71}}, {"optimize", false}});
  // The entry lies in content/posts/first-light, so three steps up reach the site root, and the
  // link goes down from there into src/images.
  EXPECT_EQ(saved["markdownFragment"], "![dot](../../../src/images/post/index/dot.png)");
  EXPECT_TRUE(fs::exists(site() / "src/images/post/index/dot.png"));
}

TEST_F(ContentLayerSite, RefusesWhatTheCollectionDoesNotHold) {
  const std::pair<const char*, const char*> refused[] = {
      {"page/archive/new.md", "\"archive/new.md\" is not part of collection \"page\": its pattern is \"*.md\"."},
      {"author/mara.md", "\"author\" is read by file(); its entries cannot be edited here."},
      {"post/../../package.json", "Invalid path"},
  };
  for (const auto& [path, message] : refused) {
    Json reply = call("create_content_file", {{"relativePath", path}, {"content", "x"}});
    EXPECT_EQ(reply["error"], message) << path;
  }
  // A refused create leaves no file behind.
  EXPECT_FALSE(fs::exists(site() / "content/pages/archive/new.md"));
  EXPECT_EQ(call("delete_content_collection", {{"collectionName", "post"}})["error"],
            "Collection \"post\" is declared in src/content.config.ts; remove it there.");
  // The refused deletion must leave the collection's entries in place.
  EXPECT_TRUE(fs::exists(site() / "content/posts/first-light/index.md"));
}

}  // namespace
}  // namespace tessaline
