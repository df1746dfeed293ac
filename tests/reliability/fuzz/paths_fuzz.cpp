// Any relative path a command receives, in a project whose links the input itself keeps
// replacing: when accepted, it leads to a place inside the content folder (checked on the open
// folder descriptor, not on path text), never holds a control character, and a trash id is one
// plain name.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/project/paths.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace {

struct Tree {
  fs::path root;
  fs::path content;
  fs::path outside;
};

// A project with links that lead out of it, made once per run.
Tree make_tree() {
  char pattern[] = "/tmp/tessaline-fuzz-XXXXXX";
  static fs::path base = ::mkdtemp(pattern);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  });
  Tree tree{base / "site", base / "site/src/content", base / "outside"};
  fs::create_directories(tree.content / "blog/nested");
  fs::create_directories(tree.root / ".tessaline/trash/123_abc");
  fs::create_directories(tree.outside);
  std::ofstream(tree.content / "blog/post.md") << "post";
  std::ofstream(tree.outside / "secret.md") << "secret";
  fs::create_symlink(tree.outside, tree.content / "escape");
  fs::create_symlink("../../..", tree.content / "blog/up");
  fs::create_symlink("nested", tree.content / "blog/inside");
  fs::create_symlink(tree.outside / "secret.md", tree.content / "blog/secret.md");
  tree.content = fs::canonical(tree.content);
  return tree;
}

const Tree& tree() {
  static const Tree made = make_tree();
  return made;
}

// The path an open descriptor names, as the kernel sees it.
fs::path path_of(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

// An input starting with '@' plants a link: "@<slot>:<target>" puts a link to target at one of
// a few names (in the content root and below it), replacing what the slot held.
void plant_link(const Tree& t, std::string_view spec) {
  if (spec.size() < 3 || spec[2] != ':') return;
  static const char* const kSlots[] = {"l0", "blog/l1", "blog/nested/l2", "l3.md", "blog/l4.md"};
  fs::path slot = t.content / kSlots[static_cast<unsigned char>(spec[1]) % 5];
  std::string target(spec.substr(3));
  if (target.find('\0') != std::string::npos) return;
  std::error_code ignored;
  fs::remove(slot, ignored);
  fs::create_symlink(target, slot, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const Tree& t = tree();
  if (!text.empty() && text.front() == '@') {
    plant_link(t, text);
    return 0;
  }

  auto content = tessaline::canonical_content_root(t.root.string());
  if (!content.ok()) std::abort();
  auto place = tessaline::safe_content_file_path(content.value(), text);
  if (place.ok()) {
    if (tessaline::has_control_characters(tessaline::trim_whitespace(text))) std::abort();
    // The folder that holds the last piece lies inside the content root, whatever the links.
    if (!tessaline::path_is_within(path_of(place.value().folder.get()), t.content)) std::abort();
    if (place.value().name.empty() || place.value().name.find('/') != std::string::npos) std::abort();
  }
  // Opening without links never leaves the root either.
  auto opened = content.value().open_below(text, O_RDONLY, tessaline::Links::kRefuse);
  if (opened.ok() && !tessaline::path_is_within(path_of(opened.value().get()), t.content)) std::abort();

  auto trash = tessaline::safe_trash_entry_dir(text);
  if (trash.ok() && !tessaline::is_plain_name(trash.value())) std::abort();
  if (trash.ok() && tessaline::has_control_characters(trash.value())) std::abort();
  return 0;
}
