/*
 * Tests the settings store against real files in temporary folders. They cover exact round trips
 * through a second store, the order and results of the operations, damaged files being moved
 * aside, and a path that cannot be read. Contents are compared as dumped text, so number forms and
 * member order count too.
 */
#include "platform/store/settings_store.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

class Store : public ::testing::Test {
 protected:
  // Only names the path: the data folder is left for save() to create, so the saving tests cover
  // that as well.
  fs::path file() const { return folder.path() / "data" / kSettingsFileName; }
  TempDir folder;
};

TEST_F(Store, ValuesComeBackExactlyAfterSaveAndReload) {
  // Values that a careless round trip would change: -9007199254740993 is one past what a double
  // holds exactly, 18446744073709551615 fits only an unsigned 64-bit integer, and 1.0 must not
  // come back as 1.
  const char* values[] = {
      R"("text with \"quotes\" and é")", "0", "-9007199254740993", "18446744073709551615",
      "0.1", "1.0", "1e300", "true", "null", "[]", "{}", R"([1, 2, 255])",
      R"({"recentProjects": ["/a", "/b"], "projectSessions": {"/a": {"openCols": {"blog": true}}}})",
  };
  SettingsStore store(file());
  for (size_t i = 0; i < std::size(values); ++i) {
    ASSERT_TRUE(store.set("k" + std::to_string(i), Json::parse(values[i])).ok());
  }
  ASSERT_TRUE(store.save().ok());

  // A second store has nothing in memory, so its first get() must read the file.
  SettingsStore reopened(file());
  for (size_t i = 0; i < std::size(values); ++i) {
    Result<std::optional<Json>> got = reopened.get("k" + std::to_string(i));
    ASSERT_TRUE(got.ok() && got.value()) << values[i];
    // Comparing the dumps is stricter than comparing the values, since Json treats 1 and 1.0 as
    // equal.
    EXPECT_EQ(got.value()->dump(), Json::parse(values[i]).dump()) << values[i];
  }
  EXPECT_EQ(reopened.length().value(), std::size(values));
}

TEST_F(Store, Operations) {
  SettingsStore store(file());
  EXPECT_FALSE(store.get("missing").value().has_value());
  EXPECT_EQ(store.length().value(), 0u);
  ASSERT_TRUE(store.set("b", 2).ok());
  ASSERT_TRUE(store.set("a", "one").ok());
  ASSERT_TRUE(store.set("b", 3).ok());  // replaces in place
  // Insertion order, not alphabetical: b came first and keeps its place after being set again.
  EXPECT_EQ(store.keys().value(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(store.values().value().dump(), R"([3,"one"])");
  EXPECT_EQ(store.entries().value().dump(), R"([["b",3],["a","one"]])");
  EXPECT_TRUE(store.has("a").value());
  EXPECT_TRUE(store.remove("a").value());
  EXPECT_FALSE(store.remove("a").value());
  EXPECT_FALSE(store.has("a").value());
  EXPECT_FALSE(fs::exists(file())) << "nothing is written before save";

  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(Json::parse(read_text(file())).dump(), R"({"b":3})");
  ASSERT_TRUE(store.set("unsaved", true).ok());
  ASSERT_TRUE(store.reload().ok());
  EXPECT_FALSE(store.has("unsaved").value()) << "reload drops unsaved changes";
  ASSERT_TRUE(store.clear().ok());
  EXPECT_EQ(store.length().value(), 0u);
  ASSERT_TRUE(store.save().ok());
  // An empty object is written without line breaks, even though save() indents.
  EXPECT_EQ(read_text(file()), "{}");
}

TEST_F(Store, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  // Nested deeper than a value can be handled safely counts as damaged too.
  const std::string deep = "{\"a\": " + std::string(30000, '[') + std::string(30000, ']') + "}";
  // In turn: cut-off JSON, an array, a bare string, bytes that are not UTF-8, and the deep
  // nesting. The second and third are valid JSON and fail only for not being objects.
  for (const std::string& damaged : {std::string("{\"a\": "), std::string("[1, 2]"),
                                     std::string("\"text\""), std::string("\xff\xfe"), deep}) {
    // A fresh folder for each case, so the count of files below sees this case's file alone.
    TempDir other;
    fs::path path = other.write(kSettingsFileName, damaged);
    SettingsStore store(path);
    ASSERT_TRUE(store.load().ok()) << damaged.substr(0, 20);
    EXPECT_EQ(store.length().value(), 0u);
    EXPECT_FALSE(fs::exists(path));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(other.path())) aside.push_back(entry.path());
    // One entry, with the original path gone, shows that the file was renamed and not copied.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().rfind("tessaline-settings.json.damaged-", 0), 0u);
    EXPECT_EQ(read_text(aside[0]), damaged);

    // The store must stay usable after the move: a save writes a new file under the usual name.
    ASSERT_TRUE(store.set("a", 1).ok());
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(read_text(path), "{\n  \"a\": 1\n}");
  }
}

TEST_F(Store, UnreadableFileFailsEveryOperationWithoutLosingIt) {
  folder.mkdir(fs::path("data") / kSettingsFileName);  // a folder where the file should be
  SettingsStore store(file());
  Result<std::optional<Json>> got = store.get("a");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Could not read settings: Is a directory (os error 21)");
  // save() loads first and stops at the same error, so it never gets to replace the folder.
  EXPECT_FALSE(store.save().ok());
  EXPECT_TRUE(fs::is_directory(file()));
}

}  // namespace
}  // namespace tessaline
