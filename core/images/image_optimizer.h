// Re-encodes imported images as lossless WebP no wider than 1920 pixels.
#pragma once

#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

struct OptimizedImage {
  std::string bytes;
  std::string extension;  // always "webp"
};

// Decodes PNG, JPEG, GIF (first frame) or WebP bytes, scales images wider than 1920 pixels down
// to fit 1920 wide and re-encodes them as lossless WebP without metadata or rotation. The format
// is read from the bytes; the extension (without the dot) only decides whether to go ahead.
// Failures: "skip" for gif, svg and ico (the bytes are not looked at), "unsupported" for a
// decodable image whose extension is not png, jpg, jpeg or webp, otherwise the image
// library's own error text. The caller keeps the original bytes on any failure.
Result<OptimizedImage> optimize_image_bytes(std::string_view bytes, std::string_view extension);

}  // namespace tessaline
