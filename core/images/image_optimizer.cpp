#include "core/images/image_optimizer.h"

#include <vips/vips.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/support/text.h"

namespace tessaline {
namespace {

constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 30;
constexpr int kTargetWidth = 1920;
constexpr int kWebpMethod = 4;  // the encoder's middle effort, as cwebp uses by default

// Owns one reference to a VipsImage.
class VipsHandle {
 public:
  VipsHandle() = default;
  ~VipsHandle() { reset(); }
  VipsHandle(const VipsHandle&) = delete;
  VipsHandle& operator=(const VipsHandle&) = delete;

  VipsImage* get() const { return image_; }
  // For a vips call to fill in; drops whatever was held before.
  VipsImage** out() {
    reset();
    return &image_;
  }
  void reset() {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = nullptr;
  }
  // Moves the next step's result in, dropping this step's image.
  void advance(VipsHandle& next) {
    reset();
    std::swap(image_, next.image_);
  }

 private:
  VipsImage* image_ = nullptr;
};

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};

// Decoded pixels: 8-bit sRGB, 3 or 4 bands, rows packed.
struct Pixels {
  std::unique_ptr<void, GFree> data;
  int width = 0;
  int height = 0;
  int bands = 0;
};

// The library's text for the failure it just had, taken out of its shared buffer so the next
// failure does not repeat it.
std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "image operation failed" : text;
}

void swallow_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

Status start_vips() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    // libvips reports decoder warnings through GLib's log; the core must not print them.
    g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                  G_LOG_FLAG_RECURSION),
                      swallow_log, nullptr);
    if (VIPS_INIT("tessaline") != 0) {
      failure = take_vips_error();
      return;
    }
    // Loads from memory do not copy the bytes, so a cached operation would keep a pointer into
    // a buffer the caller has since freed.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    // Loaders built on large external libraries (ImageMagick and the like) are never wanted.
    vips_block_untrusted_set(TRUE);
  });
  return failure.empty() ? Status::Ok() : Status::Error(failure);
}

using BufferLoader = int (*)(void*, size_t, VipsImage**, ...);

struct KnownLoader {
  const char* name;
  BufferLoader load;
};

// By the loader the content's leading bytes select, not by its extension.
constexpr KnownLoader kLoaders[] = {
    {"pngload_buffer", vips_pngload_buffer},
    {"jpegload_buffer", vips_jpegload_buffer},
    {"gifload_buffer", vips_gifload_buffer},
    {"webpload_buffer", vips_webpload_buffer},
};

// Reads only the header: pixels are decoded later, on demand, once the size is known to be
// within the limits.
Status open_image(std::string_view bytes, VipsHandle& image) {
  const char* loader_class = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (loader_class == nullptr) return Status::Error(take_vips_error());
  // The answer is a class name (VipsForeignLoadNsgifBuffer); its nickname is the stable one.
  const char* loader_name = vips_nickname_find(g_type_from_name(loader_class));
  if (loader_name == nullptr) return Status::Error("format not supported");
  const KnownLoader* loader = std::find_if(std::begin(kLoaders), std::end(kLoaders),
                                           [&](const KnownLoader& known) {
                                             return std::strcmp(known.name, loader_name) == 0;
                                           });
  if (loader == std::end(kLoaders)) return Status::Error("format not supported");
  // The loaders only read the buffer; their signature is not const. A GIF answers its first
  // frame unless more pages are asked for.
  void* data = const_cast<char*>(bytes.data());
  if (loader->load(data, bytes.size(), image.out(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                   VIPS_FAIL_ON_ERROR, nullptr) != 0) {
    return Status::Error(take_vips_error());
  }
  VipsImage* header = image.get();
  int width = vips_image_get_width(header);
  int height = vips_image_get_height(header);
  if (width > kMaxSide || height > kMaxSide) {
    return Status::Error("image too large: " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels, the limit is " +
                         std::to_string(kMaxSide) + " on each side");
  }
  uint64_t decoded_bytes = uint64_t(width) * uint64_t(height) *
                           uint64_t(vips_image_get_bands(header)) *
                           vips_format_sizeof(vips_image_get_format(header));
  if (decoded_bytes > kMaxDecodedBytes) {
    return Status::Error("image too large: decoding needs " + std::to_string(decoded_bytes) +
                         " bytes, the limit is 1 GiB");
  }
  return Status::Ok();
}

struct TargetSize {
  int width;
  int height;
};

// Fits the image inside a box 1920 wide and round(1920 / width * height) high. A wide image
// whose box height rounds down ends up narrower than 1920 (4000 x 3 gives 1333 x 1).
TargetSize target_size(int width, int height) {
  double box_height = std::max(1.0, std::round(double(kTargetWidth) / width * height));
  double scale = std::min(double(kTargetWidth) / width, box_height / height);
  return {std::max(1, int(std::round(width * scale))),
          std::max(1, int(std::round(height * scale)))};
}

// Lanczos-3 to exactly the target size. Transparent pixels are premultiplied first so their
// hidden colour does not bleed into visible edges.
Status resize_to(VipsHandle& image, TargetSize target) {
  int width = vips_image_get_width(image.get());
  int height = vips_image_get_height(image.get());
  bool alpha = vips_image_hasalpha(image.get());
  VipsHandle next;
  if (alpha) {
    if (vips_premultiply(image.get(), next.out(), nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
  }
  // Both scales given as target / source: the single scale alone misses by a pixel sometimes.
  if (vips_resize(image.get(), next.out(), double(target.width) / width, "vscale",
                  double(target.height) / height, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
    return Status::Error(take_vips_error());
  }
  image.advance(next);
  int got_width = vips_image_get_width(image.get());
  int got_height = vips_image_get_height(image.get());
  if (got_width != target.width || got_height != target.height) {
    if (vips_crop(image.get(), next.out(), 0, 0, std::min(got_width, target.width),
                  std::min(got_height, target.height), nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
    if (vips_embed(image.get(), next.out(), 0, 0, target.width, target.height, "extend",
                   VIPS_EXTEND_COPY, nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
  }
  if (alpha) {
    if (vips_unpremultiply(image.get(), next.out(), nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
  }
  return Status::Ok();
}

// WebP holds 8-bit RGB(A) only: grey becomes RGB, 16-bit channels are scaled to 8 bits and CMYK
// is converted; alpha is kept.
Status to_srgb(VipsHandle& image) {
  VipsHandle next;
  if (vips_colourspace(image.get(), next.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    return Status::Error(take_vips_error());
  }
  image.advance(next);
  return Status::Ok();
}

// Resampling with alpha leaves float values behind.
Status to_uchar(VipsHandle& image) {
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    VipsHandle next;
    // The cast truncates: add a half first so values round.
    if (vips_linear1(image.get(), next.out(), 1.0, 0.5, nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
    if (vips_cast(image.get(), next.out(), VIPS_FORMAT_UCHAR, nullptr) != 0) {
      return Status::Error(take_vips_error());
    }
    image.advance(next);
  }
  int bands = vips_image_get_bands(image.get());
  if (bands != 3 && bands != 4) {
    return Status::Error("cannot encode an image with " + std::to_string(bands) + " bands");
  }
  return Status::Ok();
}

// Decodes, fits to the target width and converts; pixel decoding happens here, so damaged
// data fails in this step.
Result<Pixels> decode_pixels(std::string_view bytes) {
  VipsHandle image;
  Status opened = open_image(bytes, image);
  if (!opened.ok()) return opened.status();
  Status converted = to_srgb(image);
  if (!converted.ok()) return converted.status();
  int width = vips_image_get_width(image.get());
  int height = vips_image_get_height(image.get());
  if (width > kTargetWidth) {
    Status resized = resize_to(image, target_size(width, height));
    if (!resized.ok()) return resized.status();
  }
  converted = to_uchar(image);
  if (!converted.ok()) return converted.status();

  Pixels pixels;
  pixels.width = vips_image_get_width(image.get());
  pixels.height = vips_image_get_height(image.get());
  pixels.bands = vips_image_get_bands(image.get());
  size_t size = 0;
  pixels.data.reset(vips_image_write_to_memory(image.get(), &size));
  if (pixels.data == nullptr) return Result<Pixels>::Error(take_vips_error());
  if (size != size_t(pixels.width) * size_t(pixels.height) * size_t(pixels.bands)) {
    return Result<Pixels>::Error("decoded image has an unexpected size");
  }
  return Result<Pixels>::Ok(std::move(pixels));
}

const char* webp_error_text(WebPEncodingError code) {
  switch (code) {
    case VP8_ENC_OK: return "encoding failed";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory while encoding";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory for the encoded data";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "missing encoder parameter";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "invalid encoder configuration";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "bad picture dimension: width and height must be 1 to 16383 pixels";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "first partition too big";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition too big";
    case VP8_ENC_ERROR_BAD_WRITE: return "could not write the encoded data";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "encoded file too big";
    case VP8_ENC_ERROR_USER_ABORT: return "encoding aborted";
    case VP8_ENC_ERROR_LAST: break;
  }
  return "encoding failed";
}

// Straight from the pixels with libwebp: going through the library's own WebP writer would
// add an EXIF chunk.
Result<std::string> encode_lossless_webp(const Pixels& pixels) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return Result<std::string>::Error("libwebp version mismatch");
  config.lossless = 1;
  config.method = kWebpMethod;
  config.thread_level = 1;
  if (!WebPValidateConfig(&config)) {
    return Result<std::string>::Error(webp_error_text(VP8_ENC_ERROR_INVALID_CONFIGURATION));
  }

  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Result<std::string>::Error("libwebp version mismatch");
  picture.use_argb = 1;
  picture.width = pixels.width;
  picture.height = pixels.height;
  const auto* rgb = static_cast<const uint8_t*>(pixels.data.get());
  int stride = pixels.width * pixels.bands;
  int imported = pixels.bands == 4 ? WebPPictureImportRGBA(&picture, rgb, stride)
                                   : WebPPictureImportRGB(&picture, rgb, stride);
  if (!imported) {
    WebPEncodingError code = picture.error_code;
    WebPPictureFree(&picture);
    return Result<std::string>::Error(webp_error_text(code));
  }

  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  bool encoded = WebPEncode(&config, &picture) != 0;
  WebPEncodingError code = picture.error_code;
  WebPPictureFree(&picture);
  Result<std::string> result =
      encoded ? Result<std::string>::Ok(
                    std::string(reinterpret_cast<const char*>(writer.mem), writer.size))
              : Result<std::string>::Error(webp_error_text(code));
  WebPMemoryWriterClear(&writer);
  return result;
}

}  // namespace

Result<OptimizedImage> optimize_image_bytes(std::string_view bytes, std::string_view extension) {
  using Answer = Result<OptimizedImage>;
  // Only ASCII names can equal the accepted ones: the sole non-ASCII letters whose full lower
  // case holds ASCII are the Kelvin sign (to k, in none of the names) and capital I with dot
  // (to i plus a combining dot, which cannot match), so ASCII lower-casing decides the same.
  std::string lowered = lowercase_ascii(extension);
  if (lowered == "gif" || lowered == "svg" || lowered == "ico") return Answer::Error("skip");

  Status started = start_vips();
  if (!started.ok()) return started.status();
  Result<Pixels> pixels = decode_pixels(bytes);
  if (!pixels.ok()) return pixels.status();
  // Checked only after decoding: an undecodable file answers the decoder's error instead.
  if (lowered != "png" && lowered != "jpg" && lowered != "jpeg" && lowered != "webp") {
    return Answer::Error("unsupported");
  }

  Result<std::string> encoded = encode_lossless_webp(pixels.value());
  if (!encoded.ok()) return encoded.status();
  return Answer::Ok({std::move(encoded.value()), "webp"});
}

}  // namespace tessaline
