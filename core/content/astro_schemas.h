// The JSON Schemas Astro writes for a site's collections on every sync and dev start
// (.astro/collections/<collection>.schema.json), handed to the interface as text: the
// interface turns them into its form schemas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

// A stranger's project may hold any number of files there; past this many the rest are skipped.
constexpr size_t kMostAstroSchemaFiles = 500;
// The interface parses every file it is given: past this many bytes in all the rest are skipped.
constexpr size_t kMostAstroSchemaBytes = 16 * 1024 * 1024;

struct AstroSchemaFile {
  std::string collection;  // the file name without ".schema.json"
  std::string text;        // UTF-8, at most kSchemaFileMaxBytes, nesting within kMaxJsonDepth
};

// A file (or the folder itself) that could not be read, and why, in words for the writer.
struct SkippedSchemaFile {
  std::string file;  // below the project, e.g. ".astro/collections/blog.schema.json"
  std::string message;
};

struct AstroSchemas {
  std::vector<AstroSchemaFile> schemas;  // by file name
  std::vector<SkippedSchemaFile> skipped;
};

// Every readable schema file; none when the project has no .astro/collections. Each file is
// read like the schema file (links followed only inside the project, 512 KiB, UTF-8, nesting
// within kMaxJsonDepth, FIFOs and folders refused without blocking). Only the
// project root itself can fail ("Project root is not a directory", "Invalid project root: …");
// a bad folder or file is skipped with its reason.
Result<AstroSchemas> read_astro_schemas(std::string_view project_root);

}  // namespace tessaline
