// Saving adapts the writer's text to the file's line endings and final-newline state. Whatever
// the two texts hold, the result ends with a newline when the file did and uses only the file's
// line ending when that is CRLF. Lone carriage returns are text and stay (one before a line
// feed then reads as a pair), so where the new text has none the result also uses only LF in
// an LF file and drops the new text's single final newline when the file had none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/content/entry_files.h"

namespace {

bool has_lone_cr(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
  }
  return false;
}

// "x\n\n", "x\r\n\n" and the like: the text ends with two line endings.
bool ends_with_two_newlines(std::string_view text) {
  if (text.empty() || text.back() != '\n') return false;
  text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return !text.empty() && text.back() == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The old and the new text, split at the first NUL.
  size_t split = input.find('\0');
  std::string_view old_text = split == std::string_view::npos ? input : input.substr(0, split);
  std::string_view new_text = split == std::string_view::npos ? "" : input.substr(split + 1);

  std::string result = tessaline::adapt_line_endings(old_text, new_text);
  bool crlf = tessaline::line_ending_of(old_text) == "\r\n";
  bool plain = !has_lone_cr(new_text);
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i] != '\n') continue;
    bool after_cr = i > 0 && result[i - 1] == '\r';
    if (crlf && !after_cr) std::abort();
    if (!crlf && after_cr && plain) std::abort();
  }
  bool old_final = !old_text.empty() && old_text.back() == '\n';
  bool result_final = !result.empty() && result.back() == '\n';
  if (old_final && !result_final) std::abort();
  if (!old_final && result_final && plain && !ends_with_two_newlines(new_text)) std::abort();
  return 0;
}
