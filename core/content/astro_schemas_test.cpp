/*
 * Runs the reader against real temporary projects holding good, broken and hostile files. Each
 * test flattens the result into two strings, the collections read and the files skipped with their
 * reasons, so one comparison covers content, order and wording. A second temporary folder plays
 * the part of everything outside the project. Most cases expect the call itself to succeed, since
 * bad files belong in the skipped list.
 */
#include "core/content/astro_schemas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

// Ends each name with a semicolon, so two files give "blog;docs;" and none gives an empty string.
std::string collections_of(const AstroSchemas& found) {
  std::string names;
  for (const AstroSchemaFile& file : found.schemas) names += file.collection + ";";
  return names;
}

std::string skipped_of(const AstroSchemas& found) {
  std::string text;
  for (const SkippedSchemaFile& file : found.skipped) text += file.file + ": " + file.message + "\n";
  return text;
}

TEST(ReadAstroSchemas, ReadsEverySchemaFileByName) {
  TempDir project;
  std::string root = project.path().string();
  Result<AstroSchemas> none = read_astro_schemas(root);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.value().schemas.empty());  // never synced: nothing, and nothing skipped
  EXPECT_TRUE(none.value().skipped.empty());

  project.write(".astro/collections/blog.schema.json", "{\"$ref\":\"#/definitions/blog\"}");
  project.write(".astro/collections/docs.schema.json", "not json");  // the interface judges it
  project.write(".astro/collections/notes.json", "{}");
  // The bare suffix leaves no collection name, so like notes.json it is passed over silently and
  // does not show up among the skipped.
  project.write(".astro/collections/.schema.json", "{}");
  project.write(".astro/content.d.ts", "");
  Result<AstroSchemas> found = read_astro_schemas(root);
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(collections_of(found.value()), "blog;docs;");
  EXPECT_EQ(found.value().schemas[0].text, "{\"$ref\":\"#/definitions/blog\"}");
  EXPECT_EQ(skipped_of(found.value()), "");

  EXPECT_EQ(read_astro_schemas(root + "/missing").error(), "Project root is not a directory");
}

TEST(ReadAstroSchemas, HostileFilesAreSkippedWithTheirReason) {
  TempDir project;
  TempDir outside;
  std::string root = project.path().string();
  fs::path folder = project.mkdir(".astro/collections");
  project.write(".astro/collections/good.schema.json", "{}");
  // A link to a file elsewhere in the project is read; one leading outside is not.
  project.write("schemas/shared.json", "{\"shared\":true}");
  // The collection is named after the link, not its target: the result holds "inside" with the
  // text of shared.json.
  fs::create_symlink(project.path() / "schemas/shared.json", folder / "inside.schema.json");
  fs::create_symlink(outside.write("secret.json", "{\"secret\":1}"), folder / "outside.schema.json");
  ASSERT_EQ(::mkfifo((folder / "pipe.schema.json").c_str(), 0644), 0);
  // One byte over the limit of 524,288.
  project.write(".astro/collections/huge.schema.json", std::string(512 * 1024 + 1, ' '));
  // At 40,000 bytes this is far below the size limit, so only the nesting check can refuse it.
  project.write(".astro/collections/deep.schema.json", std::string(20000, '[') + std::string(20000, ']'));
  // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the text is
  // invalid.
  project.write(".astro/collections/latin1.schema.json", "{\"t\":\"\xe9\"}");
  project.mkdir(".astro/collections/folder.schema.json");
  // The name still ends in the suffix, so it counts as a schema file and gets as far as the
  // control-character check.
  project.write(std::string(".astro/collections/bad\nname.schema.json"), "{}");

  Result<AstroSchemas> found = read_astro_schemas(root);  // must neither hang on the FIFO nor fail
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(collections_of(found.value()), "good;inside;");
  EXPECT_EQ(found.value().schemas[1].text, "{\"shared\":true}");
  // The reasons come in file name order, whatever order the files were created in above.
  EXPECT_EQ(skipped_of(found.value()),
            ".astro/collections/bad\nname.schema.json: Names and paths cannot contain control characters.\n"
            ".astro/collections/deep.schema.json: Schema file nests too deeply to read.\n"
            ".astro/collections/folder.schema.json: Not a regular file.\n"
            ".astro/collections/huge.schema.json: Schema file exceeds 512 KiB limit\n"
            ".astro/collections/latin1.schema.json: File is not valid UTF-8 text.\n"
            ".astro/collections/outside.schema.json: .astro/collections leads outside the project folder.\n"
            ".astro/collections/pipe.schema.json: Not a regular file.\n");
}

TEST(ReadAstroSchemas, AFolderLeadingOutsideIsSkippedWhole) {
  TempDir project;
  TempDir outside;
  outside.write("collections/secret.schema.json", "{}");
  project.mkdir(".astro");
  fs::create_symlink(outside.path() / "collections", project.path() / ".astro/collections");
  Result<AstroSchemas> found = read_astro_schemas(project.path().string());
  ASSERT_TRUE(found.ok()) << found.error();
  // The file behind the link has a valid name and text, so an empty result shows that the folder
  // was refused before its contents were listed.
  EXPECT_EQ(collections_of(found.value()), "");
  EXPECT_EQ(skipped_of(found.value()), ".astro/collections: .astro/collections leads outside the project folder.\n");

  // A file where the folder should be.
  fs::remove(project.path() / ".astro/collections");
  project.write(".astro/collections", "x");
  found = read_astro_schemas(project.path().string());
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(collections_of(found.value()), "");
  // Checks only that there is one entry, leaving the wording of this failure open.
  EXPECT_EQ(found.value().skipped.size(), 1u);
}

TEST(ReadAstroSchemas, StopsAtItsLimits) {
  TempDir project;
  for (int i = 0; i < 40; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, ".astro/collections/c%02d.schema.json", i);
    // Each file is 512,000 bytes, below the limit for one file, and 40 files stay below the limit
    // of 500, so only the total can stop the read.
    project.write(name, std::string(500 * 1024, ' '));  // 40 of them: 20 MB in all
  }
  Result<AstroSchemas> found = read_astro_schemas(project.path().string());
  ASSERT_TRUE(found.ok()) << found.error();
  // 32 files make 16,384,000 bytes, within the 16,777,216 allowed; the 33rd would bring the total
  // to 16,896,000.
  EXPECT_EQ(found.value().schemas.size(), 32u);
  // The loop stops at the limit, so the eight files left out share one entry under the folder's
  // name.
  EXPECT_EQ(skipped_of(found.value()),
            ".astro/collections: More than 16 MiB of schema files: the rest were not read.\n");
}

}  // namespace
}  // namespace tessaline
