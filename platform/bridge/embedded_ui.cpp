/*
 * Looks a path up by scanning a table front to back, answering a pointer into that table, or null
 * when no entry has exactly that path.
 */
#include "platform/bridge/embedded_ui.h"

#include <algorithm>

namespace tessaline {

const EmbeddedFile* find_file_in(std::span<const EmbeddedFile> files, std::string_view path) {
  auto found = std::find_if(files.begin(), files.end(),
                            [path](const EmbeddedFile& file) { return file.path == path; });
  return found == files.end() ? nullptr : &*found;
}

const EmbeddedFile* find_embedded_file(std::string_view path) {
  return find_file_in(embedded_ui_files(), path);
}

}  // namespace tessaline
