// Opening an entry splits it at its --- fences: any text splits without a crash, no part is
// longer than the text, and a text without a fence is all body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/content/entry_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tessaline::MarkdownParts parts = tessaline::split_frontmatter(text);
  if (parts.body.size() + parts.frontmatter.size() > text.size()) std::abort();
  if (text.find("---") == std::string_view::npos && (parts.body != text || !parts.frontmatter.empty())) {
    std::abort();
  }
  return 0;
}
