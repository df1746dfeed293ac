// The interface's files (ui/dist when the program was built), compiled into the program and
// served from memory: the program and its interface are one file of one version.
#pragma once

#include <span>
#include <string_view>

namespace tessaline {

struct EmbeddedFile {
  std::string_view path;          // relative to ui/dist: "index.html", "assets/index-1a2b.js"
  std::string_view content_type;  // from the extension, chosen when the program was built
  std::string_view bytes;
};

// The interface's file at exactly this path, or null. Only exact matches count, so no request
// path reaches anything outside the table. Always null in a program built without ui/dist.
const EmbeddedFile* find_embedded_file(std::string_view path);

// The same lookup in any table tools/embed_files.cpp writes.
const EmbeddedFile* find_file_in(std::span<const EmbeddedFile> files, std::string_view path);

// The interface's table, generated at build time; empty without ui/dist.
std::span<const EmbeddedFile> embedded_ui_files();

}  // namespace tessaline
