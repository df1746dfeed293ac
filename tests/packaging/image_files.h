// Reading the headers of the icon files the packaging tests check: PNG, Windows .ico and
// Apple .icns, from their bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaline::testing {

inline uint32_t big_endian_32(const std::string& bytes, size_t at) {
  auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

inline uint32_t little_endian(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int colour_type = -1;  // 6: RGB with alpha
};

// The signature and the IHDR chunk, which PNG puts first; nothing when they are not there.
inline std::optional<PngHeader> png_header(const std::string& bytes) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 26 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  return PngHeader{big_endian_32(bytes, 16), big_endian_32(bytes, 20), static_cast<unsigned char>(bytes[25])};
}

// The sizes of the images in an .ico file (0 in the directory means 256), in their order;
// nothing when the header is wrong or an image lies outside the file.
inline std::optional<std::vector<uint32_t>> ico_sizes(const std::string& bytes) {
  if (bytes.size() < 6 || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1) return std::nullopt;
  uint32_t count = little_endian(bytes, 4, 2);
  if (bytes.size() < 6 + size_t(count) * 16) return std::nullopt;
  std::vector<uint32_t> sizes;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = 6 + size_t(i) * 16;
    uint32_t width = little_endian(bytes, entry, 1), height = little_endian(bytes, entry + 1, 1);
    uint32_t length = little_endian(bytes, entry + 8, 4), offset = little_endian(bytes, entry + 12, 4);
    if (width != height || size_t(offset) + length > bytes.size()) return std::nullopt;
    sizes.push_back(width == 0 ? 256 : width);
  }
  return sizes;
}

// The element types of an .icns file with their lengths; nothing when the header's length is
// not the file's or the elements do not fill it exactly.
inline std::optional<std::map<std::string, uint32_t>> icns_elements(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 4, "icns") != 0 || big_endian_32(bytes, 4) != bytes.size()) {
    return std::nullopt;
  }
  std::map<std::string, uint32_t> elements;
  size_t at = 8;
  while (at + 8 <= bytes.size()) {
    uint32_t length = big_endian_32(bytes, at + 4);
    if (length < 8 || at + length > bytes.size()) return std::nullopt;
    elements[bytes.substr(at, 4)] = length;
    at += length;
  }
  if (at != bytes.size()) return std::nullopt;
  return elements;
}

}  // namespace tessaline::testing
