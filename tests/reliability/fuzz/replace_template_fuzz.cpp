// Replacement templates from the writer: any text parses, expands without a crash, and a
// template without $ is taken literally.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/search/replace_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto pieces = tessaline::parse_replacement_template(text);
  std::string expanded = tessaline::expand_replacement(pieces, [](const std::string& name) {
    return name == "0" ? std::string("whole") : std::string();
  });
  if (text.find('$') == std::string_view::npos && expanded != text) std::abort();
  return 0;
}
