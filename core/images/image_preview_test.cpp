/*
 * Checks the type table directly, and the preview lookup against real files in temporary folders.
 * The fixture builds one project with images under public/, under src/ and at its root, plus a
 * second folder that no preview may reach. File contents are short words that differ per location,
 * so the base64 in an expected URL shows which file was read. The remaining tests cover the
 * encoding alphabet, the exact size limit and the checks on the project root.
 */
#include "core/images/image_preview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

TEST(ImagePreview, MimeTable) {
  struct Case {
    const char* path;
    const char* mime;
  };
  const Case cases[] = {
      {"a.jpg", "image/jpeg"},
      {"/x/photo.JPG", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"a.png", "image/png"},
      {"a.gif", "image/gif"},
      {"a.WebP", "image/webp"},
      {"icons/logo.svg", "image/svg+xml"},
      {"photo.avif", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {".png", "application/octet-stream"},  // a leading dot starts no extension
      {"png.d/", "application/octet-stream"},
      {"a.p\xFFng", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mime_for_image_path(c.path), c.mime) << c.path;
}

// A project with images in the places field values point to, and a file outside it.
class ProjectImagePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("public/images/a.webp", "webp");
    project.write("src/images/both.png", "src copy");
    project.write("public/images/both.png", "public copy");
    project.write("src/images/only-src.png", "src only");
    project.write("photo.JPG", "jpeg");
    project.write("public/images/pic.avif", "avif");
    project.mkdir("public/images/folder.png");
    // This file does exist, so an empty result for the link or the "../" path comes from the
    // project boundary and not from a missing target.
    outside.write("secret.png", "secret");
    fs::create_symlink(outside.path() / "secret.png", project.path() / "public/images/leak.png");
  }

  std::string root() const { return project.path().string(); }

  static std::string data_url(const char* mime, const char* base64) {
    return std::string("data:") + mime + ";base64," + base64;
  }

  TempDir project;
  TempDir outside;
};

TEST_F(ProjectImagePreview, CandidateTable) {
  // Climbs out of the project and into the other temporary folder, which works as an escape only
  // while both share a parent directory.
  std::string escape = "../" + outside.path().filename().string() + "/secret.png";
  struct Case {
    std::string url;
    std::optional<std::string> preview;
  };
  // Each row gives a field value and its expected preview; nullopt means success without an image,
  // which the loop tells apart from an error.
  const Case cases[] = {
      {"/images/a.webp", data_url("image/webp", "d2VicA==")},
      {"  images/a.webp ", data_url("image/webp", "d2VicA==")},
      {"src/images/both.png", data_url("image/png", "cHVibGljIGNvcHk=")},   // public wins
      {"/images/both.png", data_url("image/png", "cHVibGljIGNvcHk=")},
      {"images/only-src.png", data_url("image/png", "c3JjIG9ubHk=")},
      {"photo.JPG", data_url("image/jpeg", "anBlZw==")},
      {"images/pic.avif", data_url("application/octet-stream", "YXZpZg==")},
      {"images/missing.png", std::nullopt},
      {"images/folder.png", std::nullopt},
      {"images/leak.png", std::nullopt},  // a link out of the project
      {escape, std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"/", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<std::optional<std::string>> preview = read_project_image_preview(root(), c.url);
    ASSERT_TRUE(preview.ok()) << c.url << ": " << preview.error();
    EXPECT_EQ(preview.value(), c.preview) << c.url;
  }
}

TEST_F(ProjectImagePreview, StandardBase64) {
  // The explicit length keeps the NUL byte in the data. FB FF BF splits into the 6-bit values 62,
  // 63, 62, 63, which the standard alphabet writes as "+/+/" and the URL-safe one would write as
  // "-_-_"; the last two bytes give "AGg" and one "=" of padding.
  project.write("raw.png", std::string_view("\xFB\xFF\xBF\x00h", 5));
  Result<std::optional<std::string>> preview = read_project_image_preview(root(), "raw.png");
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_EQ(preview.value(), data_url("image/png", "+/+/AGg="));
}

TEST_F(ProjectImagePreview, SizeLimit) {
  struct Case {
    size_t size;
    bool previewed;
  };
  // The first two sizes sit on either side of the limit, so an off-by-one in the comparison fails
  // one of them.
  const Case cases[] = {{kMaxPreviewBytes, true}, {kMaxPreviewBytes + 1, false}, {5000000, false}};
  for (const Case& c : cases) {
    project.write("big.png", std::string(c.size, 'x'));
    Result<std::optional<std::string>> preview = read_project_image_preview(root(), "/big.png");
    if (c.previewed) {
      ASSERT_TRUE(preview.ok()) << c.size << ": " << preview.error();
      ASSERT_TRUE(preview.value().has_value());
      // Base64 writes 4 characters for every started group of 3 bytes: 4194304 bytes make 1398102
      // groups, so 5592408 characters follow the prefix.
      EXPECT_EQ(preview.value()->size(), std::string("data:image/png;base64,").size() + (c.size + 2) / 3 * 4);
    } else {
      ASSERT_FALSE(preview.ok()) << c.size;
      EXPECT_EQ(preview.error(), "Image too large to preview (max 4 MB)");
    }
  }
}

TEST_F(ProjectImagePreview, ProjectRootMustBeAFolder) {
  const std::string roots[] = {(project.path() / "absent").string(),
                               (project.path() / "photo.JPG").string(), ""};
  for (const std::string& bad : roots) {
    // An empty value has no preview in a valid project, so getting an error here shows that the
    // root is checked before the value.
    Result<std::optional<std::string>> preview = read_project_image_preview(bad, "");
    ASSERT_FALSE(preview.ok()) << bad;
    EXPECT_EQ(preview.error(), "Project root is not a directory") << bad;
  }
  // Whitespace around the root is trimmed before the control character check, so the trailing
  // newline is accepted.
  Result<std::optional<std::string>> padded = read_project_image_preview(" " + root() + "\n", "photo.JPG");
  ASSERT_TRUE(padded.ok()) << padded.error();
  EXPECT_EQ(padded.value(), data_url("image/jpeg", "anBlZw=="));
}

}  // namespace
}  // namespace tessaline
