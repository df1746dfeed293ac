/*
 * Builds small images in memory with libvips, passes their bytes through optimize_image_bytes and
 * checks the WebP that comes back, or the error text. Fixtures start as black, random or hand-laid
 * pixels and are saved to PNG, JPEG, GIF or WebP; a BMP and a PNG with bad pixel data are written
 * byte by byte instead. Successful output is decoded with libwebp rather than libvips, so the
 * check does not lean on the library that prepared the pixels. Random fixtures use a fixed seed,
 * which makes runs repeatable.
 */
#include "core/images/image_optimizer.h"

#include <gtest/gtest.h>
#include <vips/vips.h>
#include <webp/decode.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessaline {
namespace {

// Owns one VipsImage made by the fixtures below.
class Image {
 public:
  // Takes over the caller's reference without adding one, so the pointer must not be unreferenced
  // elsewhere.
  explicit Image(VipsImage* image = nullptr) : image_(image) {}
  ~Image() {
    if (image_ != nullptr) g_object_unref(image_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Nulls the source so that only the new owner drops the reference.
  Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }

  VipsImage* get() const { return image_; }
  // Does not release an image already held, so pass it to a vips call only while this object is
  // still empty.
  VipsImage** out() { return &image_; }

 private:
  VipsImage* image_;
};

void start_vips() {
  // The static initialiser runs once per process, but its result is asserted on each call. A fatal
  // assertion returns from this function only, so the calling fixture still carries on.
  static const bool started = VIPS_INIT("tessaline-tests") == 0;
  ASSERT_TRUE(started) << vips_error_buffer();
}

Image black(int width, int height, int bands = 3) {
  start_vips();
  Image image;
  // A non-fatal check, because fatal gtest assertions need a function returning void. On failure
  // the returned Image may hold null.
  EXPECT_EQ(vips_black(image.out(), width, height, "bands", bands, nullptr), 0)
      << vips_error_buffer();
  return image;
}

Image from_pixels(const std::string& raw, int width, int height, int bands) {
  start_vips();
  // The copying constructor matters: callers pass temporaries such as random_bytes(...), which are
  // gone before the image is saved. raw must hold width * height * bands bytes.
  return Image(vips_image_new_from_memory_copy(raw.data(), raw.size(), width, height, bands,
                                               VIPS_FORMAT_UCHAR));
}

std::string random_bytes(size_t size) {
  // Reseeding on each call means equal sizes give equal bytes, and a shorter result is a prefix of
  // a longer one.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The saver's output as bytes; empty when it failed.
template <typename Saver, typename... Options>
std::string save(const Image& image, Saver saver, Options... options) {
  void* buffer = nullptr;
  size_t size = 0;
  // Options are name and value pairs, such as "bitdepth", 16; the trailing nullptr ends the
  // variadic list that vips reads.
  if (saver(image.get(), &buffer, &size, options..., nullptr) != 0) {
    ADD_FAILURE() << vips_error_buffer();
    // Emptied so that a later failure does not report this text again.
    vips_error_clear();
    return "";
  }
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return bytes;
}

std::string png_of(const Image& image) { return save(image, vips_pngsave_buffer); }
std::string jpeg_of(const Image& image) { return save(image, vips_jpegsave_buffer); }

void put_le(std::string& out, uint32_t value, int size) {
  // Lowest byte first: 70 written in 4 bytes gives 46 00 00 00 in hex. size must not exceed 4, as
  // value has 32 bits.
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void put_be32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// A 2 x 2 24-bit Windows bitmap.
std::string tiny_bmp() {
  std::string pixels;
  // Two 3-byte pixels take 6 bytes, and BMP rows are padded to a multiple of 4, hence the two
  // zeros. The explicit length 8 keeps them, since a plain C string would stop at the first.
  for (int row = 0; row < 2; ++row) pixels += std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
  std::string bmp = "BM";
  // The pixels start after a 14-byte file header and a 40-byte info header, at 54; with 16 bytes
  // of pixels the file size is 70.
  put_le(bmp, 54 + pixels.size(), 4);
  put_le(bmp, 0, 4);
  put_le(bmp, 54, 4);
  put_le(bmp, 40, 4);  // BITMAPINFOHEADER
  put_le(bmp, 2, 4);
  put_le(bmp, 2, 4);
  put_le(bmp, 1, 2);
  put_le(bmp, 24, 2);
  put_le(bmp, 0, 4);
  put_le(bmp, pixels.size(), 4);
  put_le(bmp, 2835, 4);
  put_le(bmp, 2835, 4);
  put_le(bmp, 0, 4);
  put_le(bmp, 0, 4);
  return bmp + pixels;
}

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffff;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void put_png_chunk(std::string& png, const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum below covers the type as well.
  put_be32(png, data.size());
  png += type + data;
  put_be32(png, crc32(type + data));
}

// A PNG whose header announces a 16-bit RGBA image of the given size, followed by pixel data
// that is not valid: only a header-first check can tell it apart from damage.
std::string png_header_only(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  header += std::string("\x10\x06\0\0\0", 5);  // 16 bits, RGBA, no interlace
  put_png_chunk(png, "IHDR", header);
  // The chunk's checksum is right but its content is no zlib stream, so the header can be read
  // while decoding pixels would fail.
  put_png_chunk(png, "IDAT", "not deflate data");
  put_png_chunk(png, "IEND", "");
  return png;
}

struct Decoded {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  // Four bytes per pixel even when the WebP has no alpha; the fourth is then 255.
  std::string rgba;
};

Decoded decode_webp(const std::string& webp) {
  Decoded decoded;
  const auto* data = reinterpret_cast<const uint8_t*>(webp.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, webp.size(), &features) != VP8_STATUS_OK) {
    ADD_FAILURE() << "output is not WebP";
    return decoded;
  }
  // Taken from the bitstream, because the RGBA decode below yields an alpha byte either way.
  decoded.has_alpha = features.has_alpha;
  uint8_t* pixels = WebPDecodeRGBA(data, webp.size(), &decoded.width, &decoded.height);
  if (pixels == nullptr) {
    ADD_FAILURE() << "output WebP does not decode";
    return decoded;
  }
  decoded.rgba.assign(reinterpret_cast<const char*>(pixels),
                      size_t(decoded.width) * decoded.height * 4);
  WebPFree(pixels);
  return decoded;
}

// Lossless, and nothing but the image: one VP8L chunk fills the whole RIFF container, so no
// EXIF, ICC or XMP chunk came along.
bool is_bare_lossless_webp(const std::string& webp) {
  // 12 bytes of RIFF header, 8 of chunk header and at least one of payload make 21. Checking the
  // size first keeps the le32 reads below within the string.
  if (webp.size() < 21 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 8, "WEBPVP8L") != 0) {
    return false;
  }
  auto le32 = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(webp[at + i]);
    return value;
  };
  uint32_t chunk = le32(16);
  // The RIFF size leaves out its own first 8 bytes, and an odd payload gets one pad byte. A
  // 25-byte payload gives a 46-byte file: 20 + 25 + 1, with a RIFF size of 38.
  return le32(4) + 8 == webp.size() && 20 + chunk + (chunk & 1) == webp.size();
}

// On failure it records a non-fatal error and returns an empty Decoded, so tests should assert the
// size before indexing rgba.
Decoded optimized(const std::string& bytes, const std::string& extension) {
  Result<OptimizedImage> result = optimize_image_bytes(bytes, extension);
  if (!result.ok()) {
    ADD_FAILURE() << "failed: " << result.error();
    return {};
  }
  EXPECT_EQ(result.value().extension, "webp");
  EXPECT_TRUE(is_bare_lossless_webp(result.value().bytes));
  return decode_webp(result.value().bytes);
}

TEST(OptimizeImage, ExtensionDecidesAfterContentDecodes) {
  start_vips();
  const std::string png = png_of(black(8, 8));
  const std::string jpeg = jpeg_of(black(8, 8));
  Image gif_source = black(8, 8);
  const std::string gif = save(gif_source, vips_gifsave_buffer);
  const std::string webp = save(gif_source, vips_webpsave_buffer, "lossless", TRUE);
  // Noise barely compresses, so pixel data makes up most of the file and cutting it in half lands
  // inside that data.
  const std::string noisy_png = png_of(from_pixels(random_bytes(64 * 64 * 3), 64, 64, 3));
  const std::string noisy_jpeg = jpeg_of(from_pixels(random_bytes(64 * 64 * 3), 64, 64, 3));
  const std::string garbage = "not an image at all";

  const std::string kWebp = "webp";
  // A marker, never compared with the real message: the library's wording may vary, so such cases
  // only require a non-empty error other than the two fixed words.
  const std::string kLibraryError = "<library error>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string extension;
    std::string expected;  // "webp" on success, else the failure text
  };
  // Together the rows pin the order of checks. Garbage named GIF gives "skip", so the name is
  // tested first; a truncated PNG named jfif gives a decoder error while an intact one gives
  // "unsupported", so decoding precedes the second name test.
  const Case cases[] = {
      {"GIF never looked at", garbage, "GIF", "skip"},
      {"svg never looked at", garbage, "svg", "skip"},
      {"Ico never looked at", garbage, "Ico", "skip"},
      {"real PNG named gif", png, "gif", "skip"},
      {"BMP named png", tiny_bmp(), "png", kLibraryError},
      {"text named png", garbage, "png", kLibraryError},
      {"empty file", "", "png", kLibraryError},
      {"truncated PNG", noisy_png.substr(0, noisy_png.size() / 2), "png", kLibraryError},
      {"truncated JPEG", noisy_jpeg.substr(0, noisy_jpeg.size() / 2), "jpg", kLibraryError},
      {"damage reported before the extension", noisy_png.substr(0, noisy_png.size() / 2),
       "jfif", kLibraryError},
      {"PNG named jfif", png, "jfif", "unsupported"},
      {"PNG without extension", png, "", "unsupported"},
      {"PNG named with fullwidth letters", png, "\xef\xbd\x90\xef\xbd\x8e\xef\xbd\x87",
       "unsupported"},
      {"JPEG named JPG", jpeg, "JPG", kWebp},
      {"JPEG named jpeg", jpeg, "jpeg", kWebp},
      {"PNG named Png", png, "Png", kWebp},
      {"WebP named webp", webp, "webp", kWebp},
      {"GIF content named png", gif, "png", kWebp},
      {"PNG content named jpg", png, "jpg", kWebp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OptimizedImage> result = optimize_image_bytes(c.bytes, c.extension);
    if (c.expected == kWebp) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value().extension, "webp");
      EXPECT_TRUE(is_bare_lossless_webp(result.value().bytes));
    } else if (c.expected == kLibraryError) {
      ASSERT_FALSE(result.ok());
      EXPECT_NE(result.error(), "skip");
      EXPECT_NE(result.error(), "unsupported");
      EXPECT_FALSE(result.error().empty());
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.expected);
    }
  }
}

TEST(OptimizeImage, FitsInsideABox1920Wide) {
  struct Case {
    int width, height;
    int expected_width, expected_height;
  };
  // For 1921 x 1081 the box height is round(1080.44) = 1080, the scale 1080 / 1081, and the width
  // 1919.2 becomes 1919. For 2094 and 2970 wide the exact width is 1919.5 both times, so double
  // rounding in the scale decides between 1920 and 1919; reordering that arithmetic can change
  // these results.
  const Case cases[] = {
      {1920, 1080, 1920, 1080},
      {3840, 2160, 1920, 1080},
      {3000, 1, 1920, 1},
      {1000, 5000, 1000, 5000},  // only the width is bounded
      {16384, 1, 1920, 1},
      // The box height is rounded first, and the image fits inside it.
      {1921, 1081, 1919, 1080},
      {4000, 3, 1333, 1},
      // Resampling by the box scale alone gives 1919 and 1920 wide here.
      {2094, 1080, 1920, 990},
      {2970, 1080, 1919, 698},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Decoded decoded = optimized(png_of(black(c.width, c.height)), "png");
    EXPECT_EQ(decoded.width, c.expected_width);
    EXPECT_EQ(decoded.height, c.expected_height);
  }
}

TEST(OptimizeImage, RefusesImagesBeyondTheDecodingLimits) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The 16385 rows are tiny in bytes and trip only the side limit. The last row passes that limit
  // and is one row of 131072 bytes over 1 GiB; 8192 high would be exactly at the limit and
  // accepted.
  const Case cases[] = {
      {"20000 x 100", png_of(black(20000, 100))},
      {"16385 wide", png_of(black(16385, 1))},
      {"16385 high", png_of(black(1, 16385))},
      // 16384 x 8193 x 4 channels x 2 bytes is just over 1 GiB.
      {"over 1 GiB decoded", png_header_only(16384, 8193)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OptimizedImage> result = optimize_image_bytes(c.bytes, "png");
    ASSERT_FALSE(result.ok());
    // The wording matters for the header-only PNG: had its pixels been decoded first, the error
    // would be about damaged data instead.
    EXPECT_NE(result.error().find("too large"), std::string::npos) << result.error();
  }
}

TEST(OptimizeImage, PixelsSurviveUnchanged) {
  const int width = 64, height = 32;
  const std::string rgb = random_bytes(width * height * 3);
  Decoded decoded = optimized(png_of(from_pixels(rgb, width, height, 3)), "png");
  ASSERT_EQ(decoded.rgba.size(), size_t(width) * height * 4);
  EXPECT_FALSE(decoded.has_alpha);
  std::string got_rgb;
  for (size_t i = 0; i < decoded.rgba.size(); i += 4) got_rgb += decoded.rgba.substr(i, 3);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 6144 raw bytes.
  EXPECT_TRUE(got_rgb == rgb) << "colours changed";

  // Grey is spread over the three colour channels, not read as one of them.
  const std::string grey = random_bytes(width * height);
  decoded = optimized(png_of(from_pixels(grey, width, height, 1)), "png");
  ASSERT_EQ(decoded.rgba.size(), size_t(width) * height * 4);
  for (size_t i = 0; i < grey.size(); ++i) {
    const std::string expected = {grey[i], grey[i], grey[i], '\xff'};
    ASSERT_EQ(decoded.rgba.substr(i * 4, 4), expected) << "pixel " << i;
  }
}

TEST(OptimizeImage, SixteenBitChannelsAreScaledNotClipped) {
  start_vips();
  const int width = 4, height = 4;
  std::vector<uint16_t> samples(width * height * 3, 40000);
  Image wide(vips_image_new_from_memory_copy(samples.data(), samples.size() * 2, width, height,
                                             3, VIPS_FORMAT_USHORT));
  Image rgb16;
  // Changes only the interpretation tag, not the samples, so the saver treats them as 16-bit RGB.
  ASSERT_EQ(vips_copy(wide.get(), rgb16.out(), "interpretation", VIPS_INTERPRETATION_RGB16,
                      nullptr),
            0);
  const std::string png = save(rgb16, vips_pngsave_buffer, "bitdepth", 16);
  // The bit depth follows the 8-byte signature, 4-byte length, 4-byte type, and 4 bytes each of
  // width and height, which puts it at offset 24.
  ASSERT_EQ(png[24], 16) << "the fixture is not a 16-bit PNG";

  Decoded decoded = optimized(png, "png");
  ASSERT_EQ(decoded.width, width);
  // 40000 / 65535 of full scale is 155.6 / 255.
  for (int channel = 0; channel < 3; ++channel) {
    // Clipping 40000 to 8 bits would give 255, far outside the tolerance of 1. The cast is needed
    // because 156 is negative in a signed char.
    EXPECT_NEAR(static_cast<unsigned char>(decoded.rgba[channel]), 156, 1);
  }
}

TEST(OptimizeImage, HiddenColourOfTransparentPixelsDoesNotBleedWhenScaling) {
  // Left half invisible green, right half opaque red; scaled by half the seam gets partly
  // transparent pixels, which must stay red.
  const int width = 3840, height = 8;
  std::string rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgba += x < width / 2 ? std::string("\0\xff\0\0", 4) : std::string("\xff\0\0\xff", 4);
    }
  }
  Decoded decoded = optimized(png_of(from_pixels(rgba, width, height, 4)), "png");
  ASSERT_EQ(decoded.width, 1920);
  ASSERT_EQ(decoded.height, 4);
  EXPECT_TRUE(decoded.has_alpha);
  int partly_transparent = 0;
  for (size_t i = 0; i < decoded.rgba.size(); i += 4) {
    auto alpha = static_cast<unsigned char>(decoded.rgba[i + 3]);
    // Fully transparent pixels show no colour, so whatever they store is ignored.
    if (alpha == 0) continue;
    if (alpha < 255) ++partly_transparent;
    // Premultiplying turns the hidden green into 255 * 0 = 0, and the red half has none, so the
    // resampled green must be exactly 0.
    ASSERT_EQ(decoded.rgba[i + 1], 0) << "green shows at pixel " << i / 4;
  }
  // Without such pixels the green check above would pass without having tested any blending.
  EXPECT_GT(partly_transparent, 0) << "the seam was not resampled";
}

TEST(OptimizeImage, AnimatedGifGivesItsFirstFrame) {
  // Two 6 x 5 frames stacked as pages: black, then white.
  const int width = 6, height = 5;
  std::string frames = std::string(width * height * 3, '\0') +
                       std::string(width * height * 3, '\xff');
  Image pages = from_pixels(frames, width, height * 2, 3);
  // Tells the saver to cut the 6 x 10 strip into 5-row frames; without it the GIF would be a
  // single tall picture.
  vips_image_set_int(pages.get(), "page-height", height);
  const std::string gif = save(pages, vips_gifsave_buffer);

  Decoded decoded = optimized(gif, "png");
  ASSERT_EQ(decoded.width, width);
  // A height of 10 would mean both pages were loaded; the black first pixel below tells the first
  // frame from the second.
  ASSERT_EQ(decoded.height, height);
  EXPECT_EQ(decoded.rgba.substr(0, 4), std::string("\0\0\0\xff", 4));
}

TEST(OptimizeImage, OrientationIsNeitherAppliedNorCopied) {
  Image upright = black(4000, 1000);
  vips_image_set_int(upright.get(), "orientation", 6);
  const std::string jpeg = jpeg_of(upright);
  Image reloaded;
  // The loader may go on reading from jpeg, which is declared before reloaded and therefore
  // outlives it.
  ASSERT_EQ(vips_jpegload_buffer(const_cast<char*>(jpeg.data()), jpeg.size(), reloaded.out(),
                                 nullptr),
            0);
  ASSERT_EQ(vips_image_get_orientation(reloaded.get()), 6) << "the fixture lost its EXIF";

  // Rotated, it would be 1000 wide and left alone; as stored it is 4000 wide.
  Decoded decoded = optimized(jpeg, "jpg");
  EXPECT_EQ(decoded.width, 1920);
  EXPECT_EQ(decoded.height, 480);
}

}  // namespace
}  // namespace tessaline
