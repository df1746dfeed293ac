// Where a project's collections live. An entry path is "<collection>/<path in it>": a
// collection the site's content configuration declares with a glob() loader is its base folder
// (opened below the project, links followed only while they stay inside), any other is the
// folder of that name in src/content. Every entry path is checked against its collection's
// folder as it would be against src/content.
//
// A glob base is reduced to pieces as text first (an absolute path, a drive, a URL or a ".."
// lies outside, whatever is on disk), then located below the project with links followed
// inside only, and opened as a root of its own whose escape message is "Path escapes content
// directory". A collection whose folder cannot be used, or whose loader is another one,
// carries a problem that every entry command answers and the listing shows. Only the core
// knows where a collection lives: an entry path stays "<collection>/<path>" everywhere
// (commands, history keys, trash records, search hits).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/content_config.h"
#include "core/support/result.h"
#include "core/support/rooted_dir.h"

namespace tessaline {

// A collection the content configuration declares with a loader the editor knows (kGlob or
// kOther).
struct ConfiguredCollection {
  DeclaredCollection declared;
  std::optional<RootedDir> folder;  // kGlob: its base folder, when that opened inside the project
  std::string folder_path;          // kGlob: below the project, "/" between pieces ("content/posts")
  std::string problem;              // why it cannot be edited here; empty for an open glob folder
};

class ContentRoots {
 public:
  ContentRoots() = default;  // Result needs it

  // src/content (when there) and the collections of the content configuration. Unless some
  // configured collection has a folder to edit in, src/content must be there: fails as
  // canonical_content_root does (its message names shown as the project folder).
  static Result<ContentRoots> open(const RootedDir& project, const std::filesystem::path& shown);

  // src/content, when it opened.
  const std::optional<RootedDir>& src_content() const { return src_content_; }
  // The configuration file read ("src/content.config.ts"), empty when there is none.
  const std::string& config_file() const { return config_file_; }
  // Why the configuration could not be read; empty when it was (or there is none).
  const std::string& config_problem() const { return config_problem_; }
  const std::vector<ConfiguredCollection>& configured() const { return configured_; }
  // The configured collection of that name, if any.
  const ConfiguredCollection* configured(std::string_view name) const;
  // True when the folder of that name in src/content is no collection of its own: a configured
  // collection has its name, or its folder is that folder or lies inside it.
  bool claims_src_content_folder(const std::string& name) const;

  // The root a cleaned entry path ("post/a.md": no empty, "." or ".." pieces) resolves below,
  // and the path inside it: "post/a.md" itself in src/content, "a.md" in a glob collection's
  // folder, where it must match the collection's pattern. Fails with the reason the path may
  // not be used.
  Result<const RootedDir*> root_for(std::string_view entry_path, std::string* inside) const;

 private:
  std::optional<RootedDir> src_content_;
  std::string src_content_error_;
  std::string config_file_;
  std::string config_problem_;
  std::vector<ConfiguredCollection> configured_;
};

// The configuration files a site may have, in the order Astro looks for them.
extern const char* const kContentConfigFiles[8];

}  // namespace tessaline
