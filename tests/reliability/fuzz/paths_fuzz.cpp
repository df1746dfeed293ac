// Any relative path a command receives: when accepted, it lies inside the content folder (or,
// for a trash id, inside the trash), even through symbolic links pointing out of the project.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/content/paths.h"

namespace fs = std::filesystem;

namespace {

struct Tree {
  fs::path root;
  fs::path content;
  fs::path trash;
};

// A project with links that lead out of it, made once per run.
Tree make_tree() {
  char pattern[] = "/tmp/tessaline-fuzz-XXXXXX";
  static fs::path base = ::mkdtemp(pattern);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  });
  Tree tree{base / "site", base / "site/src/content", base / "site/.tessaline/trash"};
  fs::create_directories(tree.content / "blog/nested");
  fs::create_directories(tree.trash / "123_abc");
  fs::create_directories(base / "outside");
  std::ofstream(tree.content / "blog/post.md") << "post";
  std::ofstream(base / "outside/secret.md") << "secret";
  fs::create_symlink(base / "outside", tree.content / "escape");
  fs::create_symlink("../../..", tree.content / "blog/up");
  fs::create_symlink("nested", tree.content / "blog/inside");
  fs::create_symlink(base / "outside/secret.md", tree.content / "blog/secret.md");
  return tree;
}

const Tree& tree() {
  static const Tree made = make_tree();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const Tree& t = tree();
  const fs::path content = fs::canonical(t.content);

  auto file = tessaline::safe_content_file_path(t.root.string(), text);
  if (file.ok()) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(file.value(), error);
    if (!error && !tessaline::path_is_within(resolved, content)) std::abort();
  }
  auto trash = tessaline::safe_trash_entry_dir(t.root.string(), text);
  if (trash.ok()) {
    if (trash.value().parent_path().lexically_normal() != t.trash.lexically_normal()) std::abort();
  }
  return 0;
}
