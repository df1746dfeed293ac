/*
 * Compares the table the build made from a fixture folder with that folder on disk, then tries the
 * lookup on it with exact paths and with near misses. The tests use find_file_in rather than
 * find_embedded_file, so they do not depend on a built interface.
 */
#include "platform/bridge/embedded_ui.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {

// platform/bridge/testdata/embedded, embedded by the build as ui/dist is.
std::span<const EmbeddedFile> embedded_test_files();

namespace {

using testing::read_text;

const fs::path kFixture = TESSALINE_EMBEDDED_FIXTURE;

TEST(EmbeddedFiles, HoldEveryFileOfTheFolderByteForByte) {
  std::map<std::string, std::string> on_disk;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kFixture)) {
    if (!entry.is_regular_file()) continue;
    // Keyed relative to the fixture, as the table's paths are, so comparing the maps shows a
    // missing, extra or altered file alike.
    on_disk[entry.path().lexically_relative(kFixture).string()] = read_text(entry.path());
  }
  std::map<std::string, std::string> embedded;
  for (const EmbeddedFile& file : embedded_test_files()) embedded[std::string(file.path)] = file.bytes;
  // An empty folder would equal an empty table and prove nothing.
  ASSERT_FALSE(on_disk.empty()) << kFixture;
  EXPECT_EQ(embedded, on_disk);
}

// logo.PNG expects image/png: capitals in the extension do not change the type.
TEST(EmbeddedFiles, ContentTypeComesFromTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/app-1a2b.js", "text/javascript"},
      {"assets/style.css", "text/css"},
      {"assets/empty.txt", "text/plain; charset=utf-8"},
      {"assets/all-bytes.bin", "application/octet-stream"},
      {"data.json", "application/json"},
      {"icon.svg", "image/svg+xml"},
      {"logo.PNG", "image/png"},
      {"favicon.ico", "image/x-icon"},
      {"font.woff2", "font/woff2"},
  };
  for (const Case& c : cases) {
    const EmbeddedFile* file = find_file_in(embedded_test_files(), c.path);
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(file, nullptr) << c.path;
    EXPECT_EQ(file->content_type, c.type) << c.path;
  }
}

TEST(EmbeddedFiles, OnlyTheExactPathFindsAFile) {
  // No slash is stripped, no dot segment resolved, no case folded.
  for (const char* path : {"", "/", "/index.html", "./index.html", "assets", "assets/", "assets//style.css",
                           "assets/../index.html", "../embedded/index.html", "INDEX.HTML", "index.html/",
                           "index.htm"}) {
    EXPECT_EQ(find_file_in(embedded_test_files(), path), nullptr) << path;
  }
  EXPECT_EQ(find_file_in({}, "index.html"), nullptr);
}

}  // namespace
}  // namespace tessaline
