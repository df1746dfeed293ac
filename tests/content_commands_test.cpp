// Entries, history and trash through the real binary: the JSON shapes the interface relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/safety/history.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

// Each test gets its own process and its own project, with one collection that has a nested entry
// and one that is empty.
class ContentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("src/content/blog/post.md", "---\ntitle: A\n---\nBody\n");
    project.write("src/content/blog/2024/old.mdx", "old");
    project.mkdir("src/content/pages");
  }
  // Pads the root with a space and a newline, so each call made through the helpers also checks
  // that the commands tolerate whitespace around it.
  Json with_root(Json args) const {
    args["projectRoot"] = " " + project.path().string() + "\n";
    return args;
  }
  // Returns the inner value of a successful reply. It uses EXPECT because ASSERT needs a void
  // function, so a failed call is recorded and the test goes on.
  Json value(const std::string& command, const Json& args) {
    HttpReply reply = app.call(command, with_root(args));
    Json json = reply.json();
    EXPECT_EQ(json["ok"], true) << command << ": " << reply.body;
    return json["value"];
  }
  std::string error(const std::string& command, const Json& args) {
    Json json = app.call(command, with_root(args)).json();
    EXPECT_EQ(json["ok"], false) << command;
    // Falls back to an empty string, so a missing error member shows up as a plain mismatch in the
    // caller.
    return json.value("error", "");
  }

  RunningApp app;
  TempDir project;
};

TEST_F(ContentCommands, ListingAndReading) {
  // Comparing the text pins member order and file order as well as content. The nested file is
  // listed flat under its collection, and the empty collection still appears.
  EXPECT_EQ(to_json_text(value("list_content_entries", Json::object())),
            R"([{"name":"blog","files":[{"path":"blog/2024/old.mdx","name":"old.mdx"},)"
            R"({"path":"blog/post.md","name":"post.md"}]},{"name":"pages","files":[]}])");
  Json parts = value("read_content_file", {{"relativePath", "blog/post.md"}});
  EXPECT_TRUE(parts["mtimeMs"].is_number_integer());
  // The time differs on each run, so only its type is checked before the rest is compared exactly.
  parts.erase("mtimeMs");
  EXPECT_EQ(to_json_text(parts), R"({"frontmatter":"title: A","body":"Body"})");
}

TEST_F(ContentCommands, SaveConflictAndOverwrite) {
  int64_t stamp = value("read_content_file", {{"relativePath", "blog/post.md"}})["mtimeMs"];
  // A stamp one millisecond off is enough to cause a conflict, with no second writer or waiting
  // needed.
  Json conflict = value("write_content_file", {{"relativePath", "blog/post.md"},
                                               {"content", "mine"},
                                               {"expectedMtimeMs", stamp - 1}});
  // The conflict is an ordinary result: the outer envelope says ok true, which value() checks,
  // while the inner ok is false and the text on disk comes back.
  EXPECT_EQ(to_json_text(conflict),
            R"({"ok":false,"mtimeMs":null,"conflict":true,"theirContent":"---\ntitle: A\n---\nBody\n"})");

  // expectedMtimeMs left out behaves as null: no check.
  Json saved = value("write_content_file", {{"relativePath", "blog/post.md"}, {"content", "mine"}});
  EXPECT_EQ(saved["ok"], true);
  EXPECT_EQ(saved["conflict"], false);
  EXPECT_FALSE(saved.contains("theirContent"));
  // The save adds the final newline that the content lacked.
  EXPECT_EQ(read_text(project.path() / "src/content/blog/post.md"), "mine\n");

  Json versions = value("list_file_history", {{"relativePath", "blog/post.md"}});
  // One version only: the refused save left none, and the accepted one kept the text it replaced,
  // which is read back below.
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].begin().key(), "timestamp");
  EXPECT_EQ(value("read_file_history",
                  {{"relativePath", "blog/post.md"}, {"timestamp", versions[0]["timestamp"]}}),
            "---\ntitle: A\n---\nBody\n");
  EXPECT_EQ(error("read_file_history", {{"relativePath", "blog/post.md"}, {"timestamp", 1.5}}),
            "invalid args `timestamp` for command `read_file_history`: invalid type: floating point "
            "1.5, expected a 64-bit signed integer");
  // The history key is the path as received: a spaced path is another entry's history.
  EXPECT_EQ(value("list_file_history", {{"relativePath", " blog/post.md"}}), Json::array());
  // Here a null path is accepted, and the entry's history is empty afterwards.
  EXPECT_EQ(value("clear_file_history", {{"relativePath", nullptr}}), nullptr);
  EXPECT_EQ(value("list_file_history", {{"relativePath", "blog/post.md"}}), Json::array());
}

TEST_F(ContentCommands, DeleteRestorePurge) {
  Json entry = value("delete_content_file", {{"relativePath", "blog/post.md"}});
  // The id and time cannot be known beforehand, so they are taken from the reply itself; what this
  // pins is the member names, their order and the original path.
  EXPECT_EQ(to_json_text(entry),
            R"({"id":")" + entry["id"].get<std::string>() + R"(","originalPath":"blog/post.md","deletedAtMs":)" +
                std::to_string(entry["deletedAtMs"].get<int64_t>()) + "}");
  // rfind with position 0 tests for a prefix: the id must begin with the deletion time and an
  // underscore.
  EXPECT_EQ(entry["id"].get<std::string>().rfind(std::to_string(entry["deletedAtMs"].get<int64_t>()) + "_", 0), 0u);
  EXPECT_EQ(value("list_trash", Json::object()), Json::array({entry}));
  EXPECT_EQ(value("restore_from_trash", {{"trashId", entry["id"]}}), nullptr);
  EXPECT_EQ(read_text(project.path() / "src/content/blog/post.md"), "---\ntitle: A\n---\nBody\n");

  value("delete_content_collection", {{"collectionName", "blog"}});
  // Only "pages" is left once "blog" is in the trash.
  EXPECT_EQ(value("list_content_entries", Json::object()).size(), 1u);
  EXPECT_EQ(value("purge_trash", Json::object()), nullptr);  // trashId absent: everything
  EXPECT_EQ(value("list_trash", Json::object()), Json::array());
  // As a path under .tessaline/trash, ".." would name .tessaline itself, so it must be refused as
  // an id.
  EXPECT_EQ(error("purge_trash", {{"trashId", ".."}}), "Invalid trash id.");
}

TEST_F(ContentCommands, SessionStartSweepsExpiredTrash) {
  // One item was deleted in the distant past and the other carries a time far in the future, so
  // the result does not depend on when the test runs.
  project.write(".tessaline/trash/1_old/meta.json", R"({"deletedAtMs": 1, "originalPath": "a.md"})");
  project.write(".tessaline/trash/9999999999999_new/meta.json",
                R"({"deletedAtMs": 9999999999999, "originalPath": "b.md"})");
  EXPECT_EQ(value("tessaline_session_init", Json::object()), nullptr);
  Json trash = value("list_trash", Json::object());
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["id"], "9999999999999_new");
}

TEST_F(ContentCommands, SchemaAndCollections) {
  // A project without a schema gives null, not an error.
  EXPECT_EQ(value("read_tessaline_schema", Json::object()), nullptr);
  project.write(".tessaline/frontmatter.schema.json", R"({"blog": {}})");
  // The schema comes back as the file's text, spacing included, and not as a parsed object.
  EXPECT_EQ(value("read_tessaline_schema", Json::object()), R"({"blog": {}})");
  // The name is trimmed before use, which the next call proves by colliding with "notes".
  EXPECT_EQ(value("create_content_collection", {{"collectionName", " notes "}}), nullptr);
  EXPECT_EQ(error("create_content_collection", {{"collectionName", "notes"}}),
            "\"notes\" already exists in src/content.");
  EXPECT_EQ(error("create_content_file", {{"relativePath", "notes/a.txt"}, {"content", ""}}),
            "Only .md and .mdx files can be created.");
}

// New entries in a folder of a collection, as the sidebar's folder rows create them: the path
// may name any folder, and the file still lands inside the content root or nowhere.
TEST_F(ContentCommands, CreateInFolders) {
  TempDir outside;
  // A link inside the collection that leads out of the project, used by the "away" refusal below.
  std::filesystem::create_directory_symlink(outside.path(), project.path() / "src/content/blog/2024/away");
  EXPECT_EQ(value("create_content_file", {{"relativePath", "blog/2024/new.md"}, {"content", "new"}}), nullptr);
  EXPECT_EQ(read_text(project.path() / "src/content/blog/2024/new.md"), "new");
  // A leading slash is no way out: paths are always read from the content root.
  const std::string absolute = outside.path().string() + "/abs.md";
  EXPECT_EQ(value("create_content_file", {{"relativePath", absolute}, {"content", "abs"}}), nullptr);
  // The leading slash is dropped because joining a path with an absolute one would discard the
  // left side. For "/tmp/x/abs.md" the file is expected at src/content/tmp/x/abs.md, with the
  // folders between created.
  EXPECT_EQ(read_text(project.path() / "src/content" / absolute.substr(1)), "abs");

  struct Refusal {
    std::string path;
    std::string message;
  };
  // The second path would resolve to blog/post.md, still inside the content root, yet it is
  // refused for its "..". The control character literal is split in two because a hex escape would
  // otherwise take in the digits "24". The last path uses an existing file as a folder.
  const Refusal refusals[] = {
      {"blog/2024/../../../outside.md", "Invalid path"},
      {"blog/2024/../post.md", "Invalid path"},
      {"blog/2024/away/x.md", "Path escapes content directory"},
      {"blog/20\x1f" "24/x.md", "Names and paths cannot contain control characters."},
      {"blog/2024/new.md", "A file already exists at blog/2024/new.md. Choose a different name."},
      {"blog/2024/old.mdx/x.md", "Could not resolve path: Not a directory (os error 20)"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(error("create_content_file", {{"relativePath", r.path}, {"content", "x"}}), r.message) << r.path;
  }
  // Neither the link nor the absolute path may have written here.
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  // The refused create must not have replaced the existing entry's text with "x".
  EXPECT_EQ(read_text(project.path() / "src/content/blog/2024/new.md"), "new");
}

}  // namespace
}  // namespace tessaline::testing
