/*
 * Fills the command table with the handlers that the interface calls by name.
 * register_system_commands adds the session, collection, entry, schema, history and trash commands
 * itself, then lets four helpers add those for search, images, git and preview. A handler with
 * arguments reads them all first, passes TESSALINE_ARGS_OK and only then calls into the core,
 * whose result it turns into a CommandReply. The handlers hold no state of their own: the preview
 * commands share one manager through a shared_ptr, and the image picker refers to the caller's
 * dialogs.
 */
#include "app/commands.h"

#include "app/replies.h"
#include "core/content/astro_schemas.h"
#include "core/content/collections.h"
#include "core/content/entry_files.h"
#include "core/content/frontmatter_reads.h"
#include "core/content/schema_file.h"
#include "core/content/session.h"
#include "core/git/git.h"
#include "core/images/entry_images.h"
#include "core/images/image_import.h"
#include "core/images/image_preview.h"
#include "core/preview/astro_sync.h"
#include "core/preview/links.h"
#include "core/preview/npm_install.h"
#include "core/preview/preview_server.h"
#include "core/safety/history.h"
#include "core/safety/trash.h"
#include "core/search/project_search.h"
#include "core/search/replace_in_files.h"
#include "core/support/text.h"

namespace tessaline {
namespace {

// Every project command trims the root it receives.
std::string project_root_of(CommandArgs& args) { return trim_whitespace(args.string("projectRoot")); }

// The query and flags of a search or replace, in their argument order.
SearchQuery search_query_of(CommandArgs& args, std::string* replacement) {
  SearchQuery query;
  query.query = args.string("query");
  // A plain search passes null, so no replacement is asked for. In a replace it is read between
  // the query and the flags, which keeps the reads in argument order.
  if (replacement != nullptr) *replacement = args.string("replacement");
  query.case_sensitive = args.boolean("caseSensitive");
  query.whole_word = args.boolean("wholeWord");
  query.use_regex = args.boolean("useRegex");
  return query;
}

// Both commands build their query through search_query_of, so a replace reads the query and its
// flags just as the search does. Only the replace also takes a list of paths.
void register_search_commands(CommandTable& table) {
  table.add("project_search", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    SearchQuery query = search_query_of(args, nullptr);
    TESSALINE_ARGS_OK();
    Result<std::vector<SearchHit>> hits = project_search(root, query);
    // The error has to be returned before value() is used: search_hits_json needs a list that
    // exists.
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
  // The dialogs are captured by reference because the handler runs long after this function has
  // returned. A copy of the reference's target is never made, so the caller's object is the one
  // used at each call.
  table.add("pick_image_source_file", [&dialogs](CommandArgs&, CommandContext&) {
    // The kind is given to with_kind without a condition here, unlike in needs_install_reply,
    // which looks at the failure first.
    return with_kind(reply_optional(dialogs.open_file({"Choose image", std::nullopt})), kNoNativeDialogsKind);
  });
  table.add("save_markdown_image", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string entry = args.string("relativeContentPath");
    std::string file_name = args.string("fileName");
    std::vector<uint8_t> bytes = args.bytes("bytes");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    // A view of the received bytes, not a copy: bytes must stay alive and unchanged until the save
    // returns. The explicit size matters, since image data can contain zero bytes that would end a
    // C string early.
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
    // The entry is optional for the caller but not for the reader: a missing entryPath goes on as
    // an empty string. The result is optional too, hence reply_optional.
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
    // A missing targetDir becomes an empty string, the same value that save_entry_markdown_image
    // passes for each dropped picture.
    std::string target_dir = args.optional_string("targetDir").value_or("");
    std::string source = args.string("sourcePath");
    bool optimize = args.boolean("optimize");
    TESSALINE_ARGS_OK();
    // The source file is read here, before the save, because save_entry_image takes a name and
    // bytes and not a path. This way a chosen file and a dropped picture go through the same save,
    // and a source that can't be read ends the command before anything is saved.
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
    // The name and bytes come straight from the interface, so there is no source file to read and
    // no read error to pass on.
    return reply(save_entry_image(root, entry, "", file_name, data, optimize));
  });
}

void register_git_commands(CommandTable& table) {
  table.add("git_repo_status", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    // There is no failure branch in the git commands: whatever the git functions return is turned
    // into JSON as a whole and sent as a value, so the interface has to look inside it for the
    // outcome.
    return CommandReply::Value(to_json(git_repo_status(root)));
  });
  table.add("git_commit_and_push", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string message = args.string("message");
    TESSALINE_ARGS_OK();
    return CommandReply::Value(to_json(git_commit_and_push(root, message)));
  });
}

// A start or sync refused for missing dependencies carries its kind: the interface offers the
// install.
CommandReply needs_install_reply(CommandReply reply, const PreviewFailure& failure) {
  // The reply is taken by value so that it can be moved into with_kind. Without needs_install it
  // is returned as it came, whether it is a success or another failure.
  return failure.needs_install ? with_kind(std::move(reply), kNeedsInstallKind) : reply;
}

void register_preview_commands(CommandTable& table, std::shared_ptr<PreviewManager> preview) {
  // Capturing the shared_ptr by value makes each handler a co-owner, so the manager lives at least
  // as long as the table keeps these handlers. preview_start gets the pointer itself, while
  // preview_stop needs only a reference.
  table.add("preview_start", [preview](CommandArgs& args, CommandContext& context) {
    std::string root = args.string("projectRoot");  // the start trims it with its checks
    TESSALINE_ARGS_OK();
    PreviewFailure failure;
    // The failure is passed by reference and read inside needs_install_reply, which runs only
    // after both its arguments are evaluated. By then preview_start has had its chance to fill it,
    // whatever order the compiler picks for the arguments.
    return needs_install_reply(reply(preview_start(preview, context.events, root, &failure)), failure);
  });
  table.add("preview_stop", [preview](CommandArgs&, CommandContext& context) {
    preview_stop(*preview, *context.events);
    return CommandReply::Nothing();
  });
  table.add("preview_status", [preview](CommandArgs&, CommandContext&) {
    // One call gives both the running flag and the port, so the two values in the reply belong
    // together. Asking twice could mix the states before and after a stop.
    PreviewManager::Status status = preview->is_running();
    // The port is null and not a number while nothing runs: {"running": false, "port": null}. That
    // keeps a leftover port number from reaching the interface.
    return CommandReply::Value(Json{{"running", status.running},
                                    {"port", status.running ? Json(status.port) : Json(nullptr)}});
  });
  table.add("npm_install_dependencies", [](CommandArgs& args, CommandContext&) {
    // The root goes on exactly as received, as it does in astro_sync below. These two do not use
    // project_root_of, so any trimming is up to the called function.
    std::string root = args.string("projectRoot");
    TESSALINE_ARGS_OK();
    return reply(npm_install_dependencies(root));
  });
  table.add("astro_sync", [](CommandArgs& args, CommandContext&) {
    std::string root = args.string("projectRoot");
    TESSALINE_ARGS_OK();
    PreviewFailure failure;
    // Works as in preview_start: the sync fills the failure first, then the reply gets its kind
    // from it.
    return needs_install_reply(reply(astro_sync(root, &failure)), failure);
  });
  table.add("open_external_url", [](CommandArgs& args, CommandContext&) {
    std::string url = args.string("url");
    TESSALINE_ARGS_OK();
    return reply(open_external_url(url));
  });
}

}  // namespace

// Call this once for a table, before commands are looked up in it. It takes the manager by value
// and hands its own share on at the end, while the dialogs are only referred to.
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
    // A failed listing must leave here, since content_entries_json is given the collections
    // themselves and not the Result.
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
    // Two levels of absence: the whole list may be left out, and a single item in it may be null.
    std::optional<std::vector<std::optional<int64_t>>> known = args.optional_integers_or_nulls("knownMtimes");
    TESSALINE_ARGS_OK();
    // A list that was sent must match the paths in length: three paths with two values are
    // refused, three paths with one value and two nulls pass. A list that was left out skips this
    // check and goes on as an empty vector.
    if (known && known->size() != paths.size()) {
      return CommandReply::Failure("knownMtimes must have one value per path.");
    }
    Result<std::vector<Result<EntryFrontmatter>>> reads =
        read_content_frontmatters(root, paths, known.value_or(std::vector<std::optional<int64_t>>()));
    // Only the outer Result can fail the command. Each path also has a Result of its own, and
    // those go to frontmatter_reads_json together with the paths, so one unreadable entry does not
    // cost the caller the others.
    if (!reads.ok()) return CommandReply::Failure(reads.error());
    return CommandReply::Encoded(frontmatter_reads_json(paths, reads.value()));
  }, CommandThread::kAny);
  table.add("write_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    std::string content = args.string("content");
    // Kept optional all the way into write_content_file, which can thus tell "no expected time
    // given" from a real value such as 0.
    std::optional<int64_t> expected = args.optional_integer("expectedMtimeMs");
    TESSALINE_ARGS_OK();
    return reply(write_content_file(root, path, content, expected));
  }, CommandThread::kAny);
  table.add("create_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string path = args.string("relativePath");
    std::string content = args.string("content");
    TESSALINE_ARGS_OK();
    // Takes no expected time, unlike write_content_file: a file that is being created has no
    // earlier one to compare with.
    return reply(create_content_file(root, path, content));
  }, CommandThread::kAny);
  table.add("rename_content_file", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    std::string from = args.string("fromPath");
    std::string to = args.string("toPath");
    TESSALINE_ARGS_OK();
    // Both paths are sent separately from the root, and the old one comes first. Swapping them
    // here would still compile, as both are plain strings.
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
    // The result may hold no schema without being an error, so it goes through reply_optional and
    // not reply.
    return reply_optional(read_tessaline_schema(root));
  });
  table.add("read_astro_schemas", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    TESSALINE_ARGS_OK();
    Result<AstroSchemas> found = read_astro_schemas(root);
    // Checked by hand because the schemas need to_json before they can be sent as a value.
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
    // Required here, while list_file_history takes only the path: reading needs one particular
    // moment.
    int64_t timestamp = args.integer("timestamp");
    TESSALINE_ARGS_OK();
    return reply(read_file_history(root, path, timestamp));
  }, CommandThread::kAny);
  table.add("clear_file_history", [](CommandArgs& args, CommandContext&) {
    std::string root = project_root_of(args);
    // Stays optional and is not replaced by an empty string, so clear_file_history can tell a
    // missing path from an empty one. Unlike the two history reads above, this command does not
    // ask for CommandThread::kAny.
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
    // Required for a restore, whereas purge_trash below accepts a call without an id and passes
    // that absence on.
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
  // Moved because nothing after this line needs the pointer. The handlers keep their own copies,
  // so the manager stays alive after this function returns.
  register_preview_commands(table, std::move(preview));
}

}  // namespace tessaline
