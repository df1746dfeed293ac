#include "core/support/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The byte range the next byte of a UTF-8 sequence must fall in (Unicode Table 3-7): the
// second byte depends on the lead (no overlong forms, surrogates or code points past U+10FFFF).
struct ByteRange {
  uint8_t low;
  uint8_t high;
};

// The length of the sequence a lead byte starts (0: not a lead) and its second byte's range.
struct Lead {
  int length;
  ByteRange second;
};

Lead lead_of(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, {0x80, 0xBF}};
  if (byte == 0xE0) return {3, {0xA0, 0xBF}};
  if (byte == 0xED) return {3, {0x80, 0x9F}};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, {0x80, 0xBF}};
  if (byte == 0xF0) return {4, {0x90, 0xBF}};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, {0x80, 0xBF}};
  if (byte == 0xF4) return {4, {0x80, 0x8F}};
  return {0, {0, 0}};
}

// The bytes at text[pos] that form one well-formed character (*valid true), or else the
// bytes one U+FFFD stands for: a byte that starts no character, or the longest start of a
// sequence that is cut off. This is how nlohmann's replacing serialiser reads invalid text.
size_t next_character(std::string_view text, size_t pos, bool* valid) {
  Lead lead = lead_of(static_cast<uint8_t>(text[pos]));
  *valid = false;
  if (lead.length == 0) return 1;
  ByteRange range = lead.second;
  for (int i = 1; i < lead.length; ++i) {
    if (pos + i >= text.size()) return i;
    uint8_t byte = static_cast<uint8_t>(text[pos + i]);
    if (byte < range.low || byte > range.high) return i;
    range = {0x80, 0xBF};
  }
  *valid = true;
  return lead.length;
}

// 0: written as it is; 1: escaped; 2: the start of a multi-byte character (or invalid).
constexpr uint8_t kPlain = 0, kEscape = 1, kMultiByte = 2;

struct ByteClasses {
  uint8_t of[256];
  constexpr ByteClasses() : of() {
    for (int byte = 0; byte < 256; ++byte) {
      of[byte] = byte < 0x20 || byte == '"' || byte == '\\' ? kEscape : byte >= 0x80 ? kMultiByte : kPlain;
    }
  }
};
constexpr ByteClasses kByteClasses;

// True when any of the eight bytes of word is written otherwise than as it is: below 0x20,
// from 0x80, a quote or a backslash. Eight plain bytes at a time keep long names cheap.
bool has_special_byte(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  const auto has_zero_byte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return (((word - kOnes * 0x20) & ~word) | word | has_zero_byte(word ^ (kOnes * '"')) |
          has_zero_byte(word ^ (kOnes * '\\'))) &
         kHigh;
}

// The first position from pos on whose byte is not written as it is (or the end).
size_t skip_plain(std::string_view text, size_t pos) {
  while (pos + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    if (has_special_byte(word)) break;
    pos += 8;
  }
  while (pos < text.size() && kByteClasses.of[static_cast<uint8_t>(text[pos])] == kPlain) ++pos;
  return pos;
}

void append_escape(std::string& out, uint8_t byte) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
}

}  // namespace

void JsonWriter::separate() {
  if (after_sibling_) out_ += ',';
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  after_sibling_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  after_sibling_ = true;
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  after_sibling_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  after_sibling_ = true;
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_escaped(name);
  out_ += ':';
  after_sibling_ = false;
}

void JsonWriter::string(std::string_view text) {
  separate();
  append_escaped(text);
  after_sibling_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  after_sibling_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  after_sibling_ = true;
}

void JsonWriter::number(int64_t value) {
  separate();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  after_sibling_ = true;
}

void JsonWriter::number(uint64_t value) {
  separate();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  after_sibling_ = true;
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  separate();
  // nlohmann's own shortest form (1.0, 1e+100), so the text matches its serialiser's.
  char digits[64];
  out_.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, value));
  after_sibling_ = true;
}

void JsonWriter::encoded(std::string_view json_text) {
  separate();
  out_ += json_text;
  after_sibling_ = true;
}

std::string JsonWriter::take() {
  std::string text = std::move(out_);
  out_.clear();
  after_sibling_ = false;
  return text;
}

void JsonWriter::append_escaped(std::string_view text) {
  out_ += '"';
  size_t plain_from = 0;  // the start of bytes not yet written, all to be copied as they are
  for (size_t pos = skip_plain(text, 0); pos < text.size(); pos = skip_plain(text, pos)) {
    uint8_t byte = static_cast<uint8_t>(text[pos]);
    if (kByteClasses.of[byte] == kMultiByte) {
      bool valid;
      size_t length = next_character(text, pos, &valid);
      if (valid) {
        pos += length;
        continue;
      }
      out_.append(text.data() + plain_from, pos - plain_from);
      out_ += kReplacement;
      pos += length;
    } else {
      out_.append(text.data() + plain_from, pos - plain_from);
      append_escape(out_, byte);
      ++pos;
    }
    plain_from = pos;
  }
  out_.append(text.data() + plain_from, text.size() - plain_from);
  out_ += '"';
}

}  // namespace tessaline
