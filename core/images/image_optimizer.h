// Re-encodes imported images as lossless WebP no wider than 1920 pixels.
//
// libvips is started once, with its operation cache off, its untrusted loaders blocked and its
// GLib log silenced. The loader is the one the leading bytes select, and only the PNG, JPEG,
// GIF and WebP loaders are accepted by name (anything else, BMP say, is "format not
// supported"). The size is read from the header (a sequential load decodes nothing yet) and
// refused ("image too large: ...") over 16384 pixels a side or 1 GiB decoded. Scaling is
// Lanczos-3 to exactly the computed size (both scales given, then a crop or edge copy if the
// library is a pixel off), transparent pixels premultiplied first. Pixels become 8-bit sRGB
// (16-bit and grey included, alpha kept) and are encoded with libwebp directly, since libvips'
// own WebP writer keeps EXIF.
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
