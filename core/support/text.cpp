/*
 * Decodes UTF-8 by hand to trim, quote and repair text, beside byte-level helpers for case, hex
 * and slashes. The scanning functions share decode_at, which reports a malformed byte as kInvalid
 * with length 1, so quoting and repair step over bad input one byte at a time while trimming stops
 * there. Validation goes to simdjson instead, and must accept the same texts as decode_at.
 */
#include "core/support/text.h"

#include <cstdint>
#include <cstdio>

#include <simdjson.h>

namespace tessaline {
namespace {

// Lies above U+10FFFF, so no decoded code point can equal it.
constexpr uint32_t kInvalid = 0xFFFFFFFF;

// Decodes the UTF-8 sequence that starts at text[pos]; sets *length to its byte length.
// Answers kInvalid (length 1) for a byte that does not start a well-formed sequence.
uint32_t decode_at(std::string_view text, size_t pos, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // Read without a bounds check, so pos must be below text.size().
  uint8_t lead = byte(pos);
  *length = 1;
  if (lead < 0x80) return lead;
  size_t extra;
  uint32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return kInvalid;
  }
  // pos + extra is the index of the sequence's last byte, so a cut-off E2 82 fails here before its
  // missing third byte is read.
  if (pos + extra >= text.size()) return kInvalid;
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The smallest code point allowed for each count of continuation bytes: C0 AF decodes to 0x2F,
  // below 0x80, and is rejected as overlong.
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  *length = extra + 1;
  return cp;
}

bool is_white_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Byte offset where the last character of text[0, end) starts, or end when none is well formed.
size_t last_char_start(std::string_view text, size_t end) {
  for (size_t back = 1; back <= 4 && back <= end; ++back) {
    size_t start = end - back;
    size_t length;
    // The sequence must finish exactly at end. In "a\xFF" the second step back decodes "a", but
    // its length 1 leaves FF uncovered, so end is returned.
    if (decode_at(text, start, &length) != kInvalid && start + length == end) return start;
  }
  return end;
}

}  // namespace

std::string_view trim_leading_whitespace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length;
    uint32_t cp = decode_at(text, begin, &length);
    if (cp == kInvalid || !is_white_space(cp)) break;
    begin += length;
  }
  return text.substr(begin);
}

std::string trim_whitespace(std::string_view text) {
  text = trim_leading_whitespace(text);
  size_t begin = 0;
  size_t end = text.size();
  while (end > begin) {
    size_t start = last_char_start(text, end);
    // A malformed last byte ends the trimming, which keeps it and any white space before it.
    if (start == end) break;
    size_t length;
    if (!is_white_space(decode_at(text, start, &length))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  char buffer[16];
  for (size_t pos = 0; pos < text.size();) {
    size_t length;
    uint32_t cp = decode_at(text, pos, &length);
    if (cp == kInvalid) {
      // The cast keeps a negative char from being sign-extended to FFFFFFxx.
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<uint8_t>(text[pos]));
      out += buffer;
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == 0) {
      out += "\\0";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", cp);
      out += buffer;
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  out += '"';
  return out;
}

size_t utf8_char_length(std::string_view text, size_t pos) {
  size_t length;
  decode_at(text, pos, &length);
  return length;
}

size_t utf8_char_start(std::string_view text, size_t pos) {
  while (pos > 0 && pos < text.size() && (static_cast<uint8_t>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

std::string lowercase_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this range test leaves them
    // alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::string hex_lowercase(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // As unsigned char, the shift stays within 0 to 15; a negative char would index before kHex.
  for (unsigned char byte : bytes) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

bool is_valid_utf8(std::string_view text) {
  // simdjson's checker reads 64 bytes a step with SIMD; a scalar loop cost a quarter of a
  // search over mostly non-ASCII text. Its rule is the decoder's: no overlong forms,
  // surrogates or code points above U+10FFFF, no cut-off sequences.
  return simdjson::validate_utf8(text.data(), text.size());
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t length;
    if (decode_at(text, pos, &length) == kInvalid) {
      // U+FFFD in UTF-8, added once per rejected byte: a cut-off E2 82 yields two.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

// The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> slash_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    size_t slash = text.find('/');
    std::string_view piece = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace tessaline
