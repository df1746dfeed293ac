// What a site's content configuration (src/content.config.ts) declares, read as text: the
// collections of its `collections` export and, for a glob() loader, its base folder and
// pattern when both are written as plain strings. The file is never run: whatever it computes
// is "not readable here", and the collection falls back to src/content/<name>.
//
// A small scanner drops comments and regular expressions, reads strings (a template with ${}
// or an escape other than a quote is no plain string) and matches brackets. The reader finds
// `x = defineCollection({...})` and the `collections = {...}` object, and for a
// `loader: glob({...})` takes base and pattern only when both are plain strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

enum class CollectionLoader {
  kGlob,        // glob() with a literal base and pattern: entries come from that folder
  kOther,       // another loader (file(), a package's): data the editor shows but does not edit
  kUnreadable,  // no loader, or one whose arguments are computed: src/content/<name> is the rule
};

struct DeclaredCollection {
  std::string name;         // the name the site uses for it (its key in `collections`)
  CollectionLoader loader = CollectionLoader::kUnreadable;
  std::string loader_name;  // the function called for the loader ("glob", "file"), when one is
  std::string base;         // kGlob: the folder, as written ("./content/posts")
  std::string pattern;      // kGlob: the file pattern below it
};

// Larger configurations are refused rather than read.
constexpr size_t kMostContentConfigBytes = 256 * 1024;

// The collections text declares, in the order of its `collections` export; none when it has no
// such export. Fails only for text larger than kMostContentConfigBytes ("The content
// configuration is too large to read.") and for brackets or templates nesting deeper than 200
// ("The content configuration is nested too deeply to read.").
Result<std::vector<DeclaredCollection>> parse_content_config(std::string_view text);

}  // namespace tessaline
