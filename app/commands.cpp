#include "app/commands.h"

#include "core/content/astro_schemas.h"
#include "core/content/collections.h"
#include "core/content/entry_files.h"
#include "core/content/frontmatter_reads.h"
#include "core/content/schema_file.h"
#include "core/content/session.h"
#include "core/safety/history.h"
#include "core/safety/trash.h"
#include "core/git/git.h"
#include "core/images/entry_images.h"
#include "core/images/image_import.h"
#include "core/images/image_preview.h"
#include "core/preview/astro_sync.h"
#include "core/preview/links.h"
#include "core/preview/npm_install.h"
#include "core/preview/preview_server.h"
#include "core/search/project_search.h"
#include "core/search/replace_in_files.h"
#include "core/support/json_writer.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

// Wire records: members in the order the interface expects them.

// A listing can hold tens of thousands of entries: written as JSON text directly, never as a
// Json tree.
std::string content_entries_json(const std::vector<ContentCollection>& collections) {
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

// One record per path, in the order asked: the sidebar's scans read thousands at once.
std::string frontmatter_reads_json(const std::vector<std::string>& paths,
                                   const std::vector<Result<EntryFrontmatter>>& reads) {
  JsonWriter out;
  out.begin_array();
  for (size_t i = 0; i < reads.size(); ++i) {
    out.begin_object();
    out.key("relativePath");
    out.string(paths[i]);
    if (!reads[i].ok()) {
      out.key("error");
      out.string(reads[i].error());
    } else {
      const EntryFrontmatter& read = reads[i].value();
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

// Search hits as JSON text: a broad query answers tens of thousands of them.
std::string search_hits_json(const std::vector<SearchHit>& hits) {
  size_t bytes = 2;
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

Json to_json(const std::string& text) { return text; }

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

template <typename T>
Json to_json(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(to_json(item));
  return array;
}

template <typename T>
CommandReply reply(const Result<T>& result) {
  return result.ok() ? CommandReply::Value(to_json(result.value()))
                     : CommandReply::Failure(result.error());
}

CommandReply reply(const Status& status) { return CommandReply::From(status); }

// Every project command trims the root it receives.
std::string project_root_of(CommandArgs& args) { return trim_whitespace(args.string("projectRoot")); }

// The query and flags of a search or replace, in their argument order.
SearchQuery search_query_of(CommandArgs& args, std::string* replacement) {
  SearchQuery query;
  query.query = args.string("query");
  if (replacement != nullptr) *replacement = args.string("replacement");
  query.case_sensitive = args.boolean("caseSensitive");
  query.whole_word = args.boolean("wholeWord");
  query.use_regex = args.boolean("useRegex");
  return query;
}

void register_search_commands(CommandTable& table) {
  table.add("project_search", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    SearchQuery query = search_query_of(args, nullptr);
    TESSALINE_ARGS_OK();
    Result<std::vector<SearchHit>> hits = project_search(root, query);
    if (!hits.ok()) return CommandReply::Failure(hits.error());
    return CommandReply::Encoded(search_hits_json(hits.value()));
  });
  table.add("project_replace_in_files", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string replacement;
    SearchQuery query = search_query_of(args, &replacement);
    std::vector<std::string> paths = args.strings("paths");
    TESSALINE_ARGS_OK();
    return reply(project_replace_in_files(root, query, replacement, paths));
  });
}

void register_image_commands(CommandTable& table, NativeDialogs& dialogs) {
  table.add("pick_image_source_file", [&dialogs](CommandArgs&, CommandContext&) {
    return reply_optional(dialogs.open_file({"Choose image", std::nullopt}));
  });
  table.add("save_markdown_image", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string entry = args.string("relativeContentPath");
    std::string file_name = args.string("fileName");
    std::vector<uint8_t> bytes = args.bytes("bytes");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return reply(save_markdown_image(root, entry, file_name, data, optimize));
  });
  table.add("save_frontmatter_image", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string target_dir = args.string("targetDir");
    std::string source = args.string("sourcePath");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    return reply(save_frontmatter_image(root, target_dir, source, optimize));
  });
  table.add("read_project_image_preview", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string url = args.string("url");
    std::optional<std::string> entry = args.optional_string("entryPath");
    TESSALINE_ARGS_OK();
    return reply_optional(read_project_image_preview(root, url, entry.value_or("")));
  });
  table.add("entry_image_folder", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string entry = args.string("entryPath");
    TESSALINE_ARGS_OK();
    return reply(entry_image_folder(root, entry));
  });
  // Pictures an entry names relative to its own file: chosen for a field (sourcePath) or
  // dropped into the body (fileName and bytes).
  table.add("save_entry_image", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string entry = args.string("entryPath");
    std::string target_dir = args.optional_string("targetDir").value_or("");
    std::string source = args.string("sourcePath");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    Result<ImageSource> read = read_image_source(source);
    if (!read.ok()) return CommandReply::Failure(read.error());
    return reply(save_entry_image(root, entry, target_dir, read.value().name, read.value().bytes, optimize));
  });
  table.add("save_entry_markdown_image", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string entry = args.string("entryPath");
    std::string file_name = args.string("fileName");
    std::vector<uint8_t> bytes = args.bytes("bytes");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return reply(save_entry_image(root, entry, "", file_name, data, optimize));
  });
}

void register_git_commands(CommandTable& table) {
  table.add("git_repo_status", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    return CommandReply::Value(to_json(git_repo_status(root)));
  });
  table.add("git_commit_and_push", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string message = args.string("message");
    TESSALINE_ARGS_OK();
    return CommandReply::Value(to_json(git_commit_and_push(root, message)));
  });
}

void register_preview_commands(CommandTable& table, std::shared_ptr<PreviewManager> preview) {
  table.add("preview_start", [preview](CommandArgs& args, CommandContext& context) {
    std::string root = args.string("projectRoot");  // the start trims it with its checks
    TESSALINE_ARGS_OK();
    return reply(preview_start(preview, context.events, root));
  });
  table.add("preview_stop", [preview](CommandArgs&, CommandContext& context) {
    preview_stop(*preview, *context.events);
    return CommandReply::Nothing();
  });
  table.add("preview_status", [preview](CommandArgs&, CommandContext&) {
    PreviewManager::Status status = preview->is_running();
    return CommandReply::Value(Json{{"running", status.running},
                                    {"port", status.running ? Json(status.port) : Json(nullptr)}});
  });
  table.add("npm_install_dependencies", [](CommandArgs& args, CommandContext&) {
    std::string root = args.string("projectRoot");
    TESSALINE_ARGS_OK();
    return reply(npm_install_dependencies(root));
  });
  table.add("astro_sync", [](CommandArgs& args, CommandContext&) {
    std::string root = args.string("projectRoot");
    TESSALINE_ARGS_OK();
    return reply(astro_sync(root));
  });
  table.add("open_external_url", [](CommandArgs& args, CommandContext&) {
    std::string url = args.string("url");
    TESSALINE_ARGS_OK();
    return reply(open_external_url(url));
  });
}

}  // namespace

void register_system_commands(CommandTable& table, std::shared_ptr<PreviewManager> preview,
                              NativeDialogs& dialogs) {
  table.add("tessaline_session_init", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    return reply(tessaline_session_init(root));
  });

  // The listing stays on the main thread: on a bridge thread its many allocations come from a
  // fresh malloc arena each time, which made listing 50,000 entries twice as slow.
  table.add("list_content_entries", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    Result<std::vector<ContentCollection>> listed = list_content_entries(root);
    if (!listed.ok()) return CommandReply::Failure(listed.error());
    return CommandReply::Encoded(content_entries_json(listed.value()));
  });
  table.add("create_content_collection", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string name = args.string("collectionName");
    TESSALINE_ARGS_OK();
    return reply(create_content_collection(root, name));
  });
  table.add("delete_content_collection", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string name = args.string("collectionName");
    TESSALINE_ARGS_OK();
    return reply(delete_content_collection(root, name));
  });

  // The editor's every pause in typing and every click on an entry: file work only, so these
  // run on the bridge's thread when nothing else runs, sparing the wake of the main thread.
  table.add("read_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    TESSALINE_ARGS_OK();
    return reply(read_content_file(root, path));
  }, CommandThread::kAny);
  table.add("read_content_frontmatters", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::vector<std::string> paths = args.strings("relativePaths", kMostFrontmatterReads);
    std::optional<std::vector<std::optional<int64_t>>> known = args.optional_integers_or_nulls("knownMtimes");
    TESSALINE_ARGS_OK();
    if (known && known->size() != paths.size()) {
      return CommandReply::Failure("knownMtimes must have one value per path.");
    }
    Result<std::vector<Result<EntryFrontmatter>>> reads =
        read_content_frontmatters(root, paths, known.value_or(std::vector<std::optional<int64_t>>()));
    if (!reads.ok()) return CommandReply::Failure(reads.error());
    return CommandReply::Encoded(frontmatter_reads_json(paths, reads.value()));
  }, CommandThread::kAny);
  table.add("write_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    std::string content = args.string("content");
    std::optional<int64_t> expected = args.optional_integer("expectedMtimeMs");
    TESSALINE_ARGS_OK();
    return reply(write_content_file(root, path, content, expected));
  }, CommandThread::kAny);
  table.add("create_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    std::string content = args.string("content");
    TESSALINE_ARGS_OK();
    return reply(create_content_file(root, path, content));
  }, CommandThread::kAny);
  table.add("rename_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string from = args.string("fromPath");
    std::string to = args.string("toPath");
    TESSALINE_ARGS_OK();
    return reply(rename_content_file(root, from, to));
  }, CommandThread::kAny);
  table.add("delete_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    TESSALINE_ARGS_OK();
    return reply(delete_content_file(root, path));
  }, CommandThread::kAny);

  table.add("read_tessaline_schema", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    return reply_optional(read_tessaline_schema(root));
  });
  table.add("read_astro_schemas", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    Result<AstroSchemas> found = read_astro_schemas(root);
    if (!found.ok()) return CommandReply::Failure(found.error());
    return CommandReply::Value(to_json(found.value()));
  });

  table.add("list_file_history", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    TESSALINE_ARGS_OK();
    return reply(list_file_history(root, path));
  }, CommandThread::kAny);
  table.add("read_file_history", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    int64_t timestamp = args.integer("timestamp");
    TESSALINE_ARGS_OK();
    Result<std::string> text = read_file_history(root, path, timestamp);
    return text.ok() ? CommandReply::Value(text.value()) : CommandReply::Failure(text.error());
  }, CommandThread::kAny);
  table.add("clear_file_history", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::optional<std::string> path = args.optional_string("relativePath");
    TESSALINE_ARGS_OK();
    return reply(clear_file_history(root, path));
  });

  table.add("list_trash", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    return reply(list_trash(root));
  });
  table.add("restore_from_trash", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string id = args.string("trashId");
    TESSALINE_ARGS_OK();
    return reply(restore_from_trash(root, id));
  });
  table.add("purge_trash", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::optional<std::string> id = args.optional_string("trashId");
    TESSALINE_ARGS_OK();
    return reply(purge_trash(root, id));
  });

  register_search_commands(table);
  register_image_commands(table, dialogs);
  register_git_commands(table);
  register_preview_commands(table, std::move(preview));
}

}  // namespace tessaline
