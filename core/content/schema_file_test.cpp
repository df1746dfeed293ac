/*
 * Runs read_tessaline_schema on real temporary folders: each test puts something at the schema
 * path and reads it back. Having no schema is a success that holds nullopt, so it is checked
 * through value(), while refusals are compared by their exact error text.
 */
#include "core/content/schema_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

TEST(ReadTessalineSchema, ReadsTheFileOrAnswersNone) {
  TempDir project;
  std::string root = project.path().string();
  EXPECT_EQ(read_tessaline_schema(root).value(), std::nullopt);  // no .tessaline folder
  project.mkdir(".tessaline/frontmatter.schema.json");
  EXPECT_EQ(read_tessaline_schema(root).value(), std::nullopt);  // a folder of that name
  // The folder has to go before the cases below can write a file of the same name.
  fs::remove(project.path() / ".tessaline/frontmatter.schema.json");

  // An empty file answers an empty string, which callers can tell from nullopt, the answer for no
  // schema.
  const struct {
    std::string text;
    std::optional<std::string> answer;
  } cases[] = {
      {"", ""},
      {"{not json", "{not json"},  // handed over unparsed: the interface finds it damaged
      // Too deep to walk safely: no schema, as a damaged file comes to.
      {std::string(30000, '[') + std::string(30000, ']'), std::nullopt},
  };
  for (const auto& c : cases) {
    project.write(".tessaline/frontmatter.schema.json", c.text);
    EXPECT_EQ(read_tessaline_schema(root).value(), c.answer) << c.text.substr(0, 20);
  }
}

TEST(ReadTessalineSchema, SizeLimitIsExactly512KiB) {
  TempDir project;
  std::string root = project.path().string();
  // 524288 is 512 * 1024, so the limit itself still passes and one byte more fails. Spaces open no
  // brackets, so nesting plays no part here.
  project.write(".tessaline/frontmatter.schema.json", std::string(524288, ' '));
  EXPECT_EQ(read_tessaline_schema(root).value()->size(), 524288u);
  project.write(".tessaline/frontmatter.schema.json", std::string(524289, ' '));
  EXPECT_EQ(read_tessaline_schema(root).error(), "Schema file exceeds 512 KiB limit");
}

TEST(ReadTessalineSchema, LinksMustStayInsideTheProject) {
  TempDir project;
  TempDir outside;
  std::string root = project.path().string();
  project.write("schemas/blog.json", "{\"blog\": {}}");
  project.mkdir(".tessaline");
  fs::path schema = project.path() / ".tessaline/frontmatter.schema.json";
  fs::create_symlink(project.path() / "schemas/blog.json", schema);
  EXPECT_EQ(read_tessaline_schema(root).value(), "{\"blog\": {}}");

  // Removes the link, not its target; create_symlink would fail on a name already taken.
  fs::remove(schema);
  fs::create_symlink(outside.write("secret.json", "{}"), schema);
  EXPECT_EQ(read_tessaline_schema(root).error(), "Schema path escapes project root");

  // This message has no final full stop, unlike the one from tessaline_session_init.
  EXPECT_EQ(read_tessaline_schema(root + "/missing").error(), "Project root is not a directory");
}

}  // namespace
}  // namespace tessaline
