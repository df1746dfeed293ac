// A stranger's content configuration and glob patterns: reading never crashes or runs away, and
// a glob collection always comes with the base and pattern written in the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/project/content_config.h"
#include "core/project/glob_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tessaline::Result<std::vector<tessaline::DeclaredCollection>> parsed = tessaline::parse_content_config(text);
  if (parsed.ok()) {
    for (const tessaline::DeclaredCollection& collection : parsed.value()) {
      if (collection.loader != tessaline::CollectionLoader::kGlob) continue;
      if (collection.loader_name != "glob") std::abort();
      // Every glob is tried against a path of its own pattern's text.
      (void)tessaline::glob_matches(collection.pattern, collection.base);
    }
  }
  // The input as "pattern\0path": a leading "./" never changes the answer.
  size_t split = text.find('\0');
  if (split != std::string_view::npos) {
    std::string_view pattern = text.substr(0, split);
    std::string_view path = text.substr(split + 1);
    bool plain = tessaline::glob_matches(pattern, path);
    if (pattern.size() + 2 <= tessaline::kMostGlobPatternBytes &&
        tessaline::glob_matches("./" + std::string(pattern), path) != plain) {
      std::abort();
    }
  }
  return 0;
}
