// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessaline::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder, creating its parent folders.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const;
  // Creates a folder below the folder (and its parents).
  std::filesystem::path mkdir(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or "<missing>".
std::string read_text(const std::filesystem::path& path);

}  // namespace tessaline::testing
