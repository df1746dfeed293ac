/*
 * Turns domain values into the JSON the interface receives, by two routes. Single records become
 * Json trees through the to_json overloads, while the three listing functions feed a JsonWriter
 * and return its finished text. The writer is fed in strict nesting order: a begin is closed by
 * its end, and a key is followed by its one value. A missing optional is left out or sent as null
 * depending on the record.
 */
#include "app/replies.h"

#include "core/support/json_writer.h"

namespace tessaline {

std::string content_entries_json(const std::vector<ContentCollection>& collections) {
  // An estimate for the reservation below, not a limit: pattern, loader and escaping are not
  // counted. The 64 and 24 allow for keys and punctuation. A collection named blog, without folder
  // or problem, holding one file with a 12-byte path and an 8-byte name gives 2 + 4 + 64 + 12 + 8
  // + 24 = 114.
  size_t bytes = 2;
  for (const ContentCollection& collection : collections) {
    bytes += collection.name.size() + collection.folder.size() + collection.problem.size() + 64;
    for (const ContentFile& file : collection.files) bytes += file.path.size() + file.name.size() + 24;
  }
  JsonWriter out;
  out.reserve(bytes);
  out.begin_array();
  for (const ContentCollection& collection : collections) {
    out.begin_object();
    out.key("name");
    out.string(collection.name);
    // Only a configured collection has these.
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"folder", collection.folder},
                                     {"pattern", collection.pattern},
                                     {"loader", collection.loader},
                                     {"problem", collection.problem}}) {
      // An empty value drops its key too, so a reader finds the member missing, not blank.
      if (value.empty()) continue;
      out.key(key);
      out.string(value);
    }
    out.key("files");
    out.begin_array();
    for (const ContentFile& file : collection.files) {
      out.begin_object();
      out.key("path");
      out.string(file.path);
      out.key("name");
      out.string(file.name);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  }
  out.end_array();
  return out.take();
}

std::string frontmatter_reads_json(const std::vector<std::string>& paths,
                                   const std::vector<Result<EntryFrontmatter>>& reads) {
  JsonWriter out;
  out.begin_array();
  // Read i belongs to path i and the loop counts reads, so paths needs at least as many elements.
  // A record holds an error, or else mtimeMs with either frontmatter or unchanged.
  for (size_t i = 0; i < reads.size(); ++i) {
    out.begin_object();
    out.key("relativePath");
    out.string(paths[i]);
    if (!reads[i].ok()) {
      out.key("error");
      out.string(reads[i].error());
    } else {
      const EntryFrontmatter& read = reads[i].value();
      // Tests presence, not length: frontmatter that is present but empty is still sent as text.
      if (read.frontmatter) {
        out.key("frontmatter");
        out.string(*read.frontmatter);
      } else {
        out.key("unchanged");
        out.boolean(true);
      }
      out.key("mtimeMs");
      out.number(read.mtime_ms);
    }
    out.end_object();
  }
  out.end_array();
  return out.take();
}

Json to_json(const MarkdownParts& parts) {
  Json json{{"frontmatter", parts.frontmatter}, {"body", parts.body}};
  if (parts.mtime_ms) json["mtimeMs"] = *parts.mtime_ms;
  return json;
}

Json to_json(const SaveResult& result) {
  // mtimeMs starts as null so its key is there even without a time; theirContent appears only when
  // set.
  Json json{{"ok", result.ok}, {"mtimeMs", nullptr}, {"conflict", result.conflict}};
  if (result.mtime_ms) json["mtimeMs"] = *result.mtime_ms;
  if (result.their_content) json["theirContent"] = *result.their_content;
  return json;
}

Json to_json(const AstroSchemas& found) {
  Json schemas = Json::array();
  for (const AstroSchemaFile& file : found.schemas) {
    schemas.push_back(Json{{"collection", file.collection}, {"text", file.text}});
  }
  Json skipped = Json::array();
  for (const SkippedSchemaFile& file : found.skipped) {
    skipped.push_back(Json{{"file", file.file}, {"message", file.message}});
  }
  return Json{{"schemas", std::move(schemas)}, {"skipped", std::move(skipped)}};
}

std::string search_hits_json(const std::vector<SearchHit>& hits) {
  size_t bytes = 2;
  // The 64 covers four keys, punctuation and two numbers: one hit with a 10-byte path and a
  // 30-byte preview reserves 2 + 10 + 30 + 64 = 106.
  for (const SearchHit& hit : hits) bytes += hit.path.size() + hit.preview.size() + 64;
  JsonWriter out;
  out.reserve(bytes);
  out.begin_array();
  for (const SearchHit& hit : hits) {
    out.begin_object();
    out.key("path");
    out.string(hit.path);
    out.key("line");
    out.number(hit.line);
    out.key("col");
    out.number(hit.col);
    out.key("preview");
    out.string(hit.preview);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

// Both arms of the branch choice are wrapped in Json because a bare string and nullptr would
// settle on the string type, and the null would be lost.
Json to_json(const GitRepoStatus& status) {
  return Json{{"isRepo", status.is_repo},
              {"gitInstalled", status.git_installed},
              {"branch", status.branch ? Json(*status.branch) : Json(nullptr)},
              {"hasChanges", status.has_changes},
              {"changedFiles", status.changed_files},
              {"hasRemote", status.has_remote}};
}

Json to_json(const GitCommitPushResult& result) {
  return Json{{"committed", result.committed},
              {"pushed", result.pushed},
              {"commitMessage", result.commit_message},
              {"error", result.error ? Json(*result.error) : Json(nullptr)}};
}

Json to_json(const SaveImageResult& result) {
  return Json{{"relativeImagePath", result.relative_image_path},
              {"markdownFragment", result.markdown_fragment}};
}

Json to_json(const SaveFrontmatterImageResult& result) {
  return Json{{"url", result.url}, {"alt", result.alt}, {"relativePath", result.relative_path}};
}

Json to_json(const SavedEntryImage& result) {
  return Json{{"path", result.path}, {"relativePath", result.relative_path}, {"alt", result.alt},
              {"markdownFragment", result.markdown_fragment}};
}

Json to_json(const PreviewAddress& address) {
  return Json{{"port", address.port}, {"url", address.url}};
}

Json to_json(const HistoryVersion& version) {
  return Json{{"timestamp", version.timestamp}, {"size", version.size}};
}

Json to_json(const TrashEntry& entry) {
  return Json{{"id", entry.id}, {"originalPath", entry.original_path},
              {"deletedAtMs", entry.deleted_at_ms}};
}

// Describes an update that exists; shell_update_check answers null when there is none.
Json to_json(const UpdateInfo& update) {
  return Json{{"version", update.version}, {"notes", update.notes}, {"date", update.date}};
}

}  // namespace tessaline
