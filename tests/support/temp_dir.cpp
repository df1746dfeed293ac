/*
 * Makes a uniquely named folder, writes files and folders below it, and deletes the tree on
 * destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace tessaline::testing {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tessaline-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and afterwards holds the
  // real folder's name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Canonical, so tests can compare it with the paths the core resolves.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a failed removal there instead of throwing, which in a
  // destructor would terminate the run.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const fs::path& relative, std::string_view text) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

fs::path TempDir::mkdir(const fs::path& relative) const {
  fs::create_directories(path_ / relative);
  return path_ / relative;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tessaline::testing
