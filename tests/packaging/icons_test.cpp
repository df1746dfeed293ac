// The committed icon files (scripts/make-icons draws them from icons/tessaline.svg): each has
// the sizes its name and its users promise, and they come from the drawing as it is now.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include "core/support/sha256.h"
#include "tests/packaging/image_files.h"
#include "tests/support/temp_dir.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

fs::path source_dir() { return TESSALINE_SOURCE_DIR; }

// The alpha of one pixel, or -1 when the image cannot be read.
double alpha_at(const fs::path& png, int x, int y) {
  static const bool vips_started = VIPS_INIT("icon-tests") == 0;
  if (!vips_started) return -1;
  VipsImage* image = vips_image_new_from_file(png.c_str(), nullptr);
  if (image == nullptr) return -1;
  double* pixel = nullptr;
  int bands = 0;
  double alpha = -1;
  if (vips_getpoint(image, &pixel, &bands, x, y, nullptr) == 0 && bands == 4) alpha = pixel[3];
  g_free(pixel);
  g_object_unref(image);
  return alpha;
}

TEST(Icons, PngFilesHaveTheirSizeAndATransparentOutside) {
  struct Case {
    const char* path;
    uint32_t size;
  } cases[] = {
      {"icons/32x32.png", 32},
      {"icons/128x128.png", 128},
      {"icons/128x128@2x.png", 256},
      {"ui/public/tessaline-logo.png", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fs::path file = source_dir() / c.path;
    std::optional<PngHeader> header = png_header(read_text(file));
    ASSERT_TRUE(header.has_value()) << "not a PNG";
    EXPECT_EQ(header->width, c.size);
    EXPECT_EQ(header->height, c.size);
    EXPECT_EQ(header->colour_type, 6) << "RGBA, so the rounded corners can be transparent";
    // The mark is a rounded square: clear in the corner, opaque in the middle.
    EXPECT_EQ(alpha_at(file, 0, 0), 0);
    EXPECT_EQ(alpha_at(file, int(c.size / 2), int(c.size / 2)), 255);
  }
}

TEST(Icons, IconCollectionsHoldEverySize) {
  struct IcoCase {
    const char* path;
    std::vector<uint32_t> sizes;
  } icos[] = {
      {"icons/icon.ico", {16, 24, 32, 48, 64, 256}},
      {"ui/public/favicon.ico", {16, 32, 48}},
  };
  for (const IcoCase& c : icos) {
    std::optional<std::vector<uint32_t>> sizes = ico_sizes(read_text(source_dir() / c.path));
    ASSERT_TRUE(sizes.has_value()) << c.path << " is not a well-formed .ico";
    EXPECT_EQ(*sizes, c.sizes) << c.path;
  }

  // Apple's element types: 16, 32, 48 and 128 px as RGB with a mask, 256 to 1024 px as PNG.
  std::optional<std::map<std::string, uint32_t>> elements = icns_elements(read_text(source_dir() / "icons/icon.icns"));
  ASSERT_TRUE(elements.has_value()) << "icons/icon.icns is not a well-formed .icns";
  for (const char* type : {"is32", "s8mk", "il32", "l8mk", "ih32", "h8mk", "it32", "t8mk", "ic08", "ic09", "ic10"}) {
    EXPECT_EQ(elements->count(type), 1u) << type;
  }
}

TEST(Icons, GeneratedFilesComeFromTheDrawingAsItIsNow) {
  std::string drawing = read_text(source_dir() / "icons/tessaline.svg");
  ASSERT_NE(drawing.find("<svg"), std::string::npos);
  // scripts/make-icons records the drawing it drew from; a changed drawing needs a new run.
  EXPECT_EQ(read_text(source_dir() / "icons/source.sha256"), sha256_hex(drawing) + "  tessaline.svg\n")
      << "icons/tessaline.svg changed: run scripts/make-icons and commit its files";
  EXPECT_EQ(read_text(source_dir() / "ui/public/favicon.svg"), drawing) << "the interface's favicon is the drawing";
}

}  // namespace
}  // namespace tessaline::testing
