// Hostile projects through the real binary. Each row plants one trap in a fresh copy of the demo
// site (a link out of the project, a FIFO, a control character, a git setting that names a
// program...) and runs commands at it. Then, for every row: nothing in the folder beside the
// project changed, no file of the project was lost or altered unless the row meant to change
// it, and the process still answers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "core/support/child_process.h"
#include "core/support/sha256.h"
#include "core/support/text.h"
#include "tests/support/running_app.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_git.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace tessaline::testing {
namespace {

constexpr char kEntry[] = "blog/writing-with-markdown.md";
constexpr char kEntryFile[] = "src/content/blog/writing-with-markdown.md";
constexpr char kSecretWord[] = "quillwort";  // in no file of the demo site
const std::string kSecret = std::string("outside text: ") + kSecretWord + "\n";
const std::string kNul("\0", 1);

const std::string kControl = "Names and paths cannot contain control characters.";
const std::string kEscape = "Path escapes content directory";
const std::string kNotRegular = "Not a regular file.";

std::string refused_link(const std::string& path) {
  return "Refused: \"" + path + "\" goes through a symbolic link.";
}

// A call that meets a FIFO or walks a deep tree must still answer well inside this, even on a
// loaded machine; a blocking read would hold it until the client gives up (60 s).
constexpr auto kPrompt = 20s;

fs::path demo_site() {
  const char* binary = std::getenv("TESSALINE_BIN");
  fs::path bin = binary != nullptr ? fs::path(binary) : fs::absolute("build/bin/tessaline");
  return bin.parent_path().parent_path().parent_path() / "examples" / "demo-site";
}

void copy_demo_site(const fs::path& to) {
  for (const fs::directory_entry& item : fs::directory_iterator(demo_site())) {
    const fs::path name = item.path().filename();
    if (name == "node_modules" || name == ".astro" || name == "dist") continue;
    fs::copy(item.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// Every path below a folder, links not followed, with a file's bytes, a link's target or the
// kind of thing that lies there.
using Snapshot = std::map<std::string, std::string>;

std::string describe(const fs::path& path, fs::file_status status) {
  switch (status.type()) {
    case fs::file_type::regular: return "file: " + read_text(path);
    case fs::file_type::symlink: return "link: " + fs::read_symlink(path).string();
    case fs::file_type::directory: return "folder";
    case fs::file_type::fifo: return "fifo";
    case fs::file_type::socket: return "socket";
    default: return "other";
  }
}

// A folder's names are all read before any is entered, so a deep tree holds one descriptor at
// a time. Folders in skipped are listed but not entered.
void take_snapshot(const fs::path& folder, const fs::path& below,
                   const std::set<fs::path>& skipped, Snapshot& out) {
  std::vector<fs::path> items;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    items.push_back(it->path());
  }
  for (const fs::path& item : items) {
    const fs::path shown = below / item.filename();
    const fs::file_status status = fs::symlink_status(item, error);
    out[shown.string()] = describe(item, status);
    if (status.type() == fs::file_type::directory && !skipped.contains(shown)) {
      take_snapshot(item, shown, skipped, out);
    }
  }
}

Snapshot snapshot(const fs::path& folder, const std::set<fs::path>& skipped = {}) {
  Snapshot out;
  take_snapshot(folder, "", skipped, out);
  return out;
}

// Writes a file, creating its folders.
void put(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Puts a symbolic link at `at`, in place of whatever was there.
void link(const fs::path& target, const fs::path& at) {
  fs::remove_all(at);
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

std::string history_key(std::string_view entry) { return ".tessaline/history/" + sha256_hex(entry); }

// A program that leaves outside/drop/marker behind when anything starts it.
fs::path marker_program(const fs::path& outside, const std::string& name) {
  fs::path program = outside / name;
  put(program, "#!/bin/sh\necho \"$0 $*\" >> '" + (outside / "drop/marker").string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

std::string git(const fs::path& folder, std::vector<std::string> args) {
  return testing::run_test_git(folder, std::move(args));
}

// The project as a repository on main with everything committed.
void make_repository(const fs::path& project) {
  git(project, {"init", "-q", "-b", "main"});
  git(project, {"config", "user.name", "Test Writer"});
  git(project, {"config", "user.email", "writer@example.com"});
  git(project, {"add", "--all"});
  git(project, {"commit", "-q", "-m", "Start"});
}

// A bare repository in folder, added to the project as origin.
void add_origin(const fs::path& project, const fs::path& folder) {
  fs::path origin = folder / "origin.git";
  fs::create_directories(origin);
  git(origin, {"init", "-q", "--bare"});
  git(project, {"remote", "add", "origin", origin.string()});
}

struct Places {
  fs::path project;  // the copy of the demo site
  fs::path outside;  // beside it: secret.txt and drop/, which no row may change
  fs::path spare;    // neither: a file to import, a bare origin
};

// What a row's commands work on, and the calls they make.
struct Scene : Places {
  RunningApp& app;

  // The whole answer of a command, with projectRoot added.
  Json call(const std::string& command, Json args = Json::object()) const {
    args["projectRoot"] = project.string();
    return app.call(command, args).json();
  }
  // The value of a command that must succeed.
  Json value(const std::string& command, Json args = Json::object()) const {
    Json reply = call(command, std::move(args));
    EXPECT_EQ(reply["ok"], true) << command << ": " << to_json_text(reply);
    return reply["value"];
  }
  // A command that must fail with exactly this message.
  void refused(const std::string& command, Json args, const std::string& message) const {
    EXPECT_EQ(to_json_text(call(command, std::move(args))),
              to_json_text(Json{{"ok", false}, {"error", message}}))
        << command;
  }
  fs::path file(const fs::path& relative) const { return project / relative; }

  // A save of the demo entry without a stamp check.
  void save_entry(const std::string& text) const {
    Json saved = value("write_content_file", {{"relativePath", kEntry}, {"content", text}});
    EXPECT_EQ(saved["ok"], true);
    EXPECT_EQ(saved["conflict"], false);
  }
  std::vector<std::string> collection_names() const {
    std::vector<std::string> names;
    for (const Json& collection : value("list_content_entries")) {
      names.push_back(collection["name"].get<std::string>());
    }
    return names;
  }
  std::vector<std::string> entry_paths() const {
    std::vector<std::string> paths;
    for (const Json& collection : value("list_content_entries")) {
      for (const Json& file : collection["files"]) paths.push_back(file["path"].get<std::string>());
    }
    return paths;
  }
  Json search(const std::string& query) const {
    return value("project_search", {{"query", query}, {"caseSensitive", false},
                                    {"wholeWord", false}, {"useRegex", false}});
  }
};

struct Row {
  std::string name;
  std::function<void(const Places&)> plant;
  std::function<void(Scene&)> run;
  std::set<std::string> changes = {};  // project files the row's commands are meant to rewrite
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::set<std::string> kEntryChanges = {kEntryFile};

bool contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A repository whose own configuration names a program for git to start on a commit or a push:
// settings are keys and values, "{program}" standing for the program's path. A project folder
// may come from anyone, so none of them may start anything.
Row program_in_git_config(std::string name,
                          std::vector<std::pair<std::string, std::string>> settings) {
  return {std::move(name),
          [settings](const Places& at) {
            const std::string program = marker_program(at.outside, "program.sh").string();
            make_repository(at.project);
            add_origin(at.project, at.spare);
            for (auto [key, value] : settings) {
              if (size_t found = value.find("{program}"); found != std::string::npos) {
                value.replace(found, 9, program);
              }
              git(at.project, {"config", key, value});
            }
          },
          [](Scene& s) {
            s.save_entry("Edited.\n");
            Json reply = s.call("git_commit_and_push", {{"message", "Edit"}});
            EXPECT_EQ(reply["ok"], true) << to_json_text(reply);
            EXPECT_FALSE(fs::exists(s.outside / "drop/marker"));
          },
          kEntryChanges};
}

std::vector<Row> rows() {
  std::vector<Row> table = {
      // Links where the core writes a temporary file or the history: written around, never
      // through.
      {"LinkAtEntryTemporaryName",
       [](const Places& at) {
         link(at.outside / "secret.txt",
              at.project / "src/content/blog/writing-with-markdown.tmp.__tessaline_write__");
       },
       [](Scene& s) {
         Json read = s.value("read_content_file", {{"relativePath", kEntry}});
         Json saved = s.value("write_content_file", {{"relativePath", kEntry},
                                                     {"content", "Rewritten.\n"},
                                                     {"expectedMtimeMs", read["mtimeMs"]}});
         EXPECT_EQ(saved["ok"], true);
         EXPECT_EQ(saved["conflict"], false);
         EXPECT_EQ(read_text(s.file(kEntryFile)), "Rewritten.\n");
         EXPECT_FALSE(fs::exists(fs::symlink_status(
             s.file("src/content/blog/writing-with-markdown.tmp.__tessaline_write__"))));
       },
       kEntryChanges},

      {"LinkAtHistoryIndexTemporaryName",
       [](const Places& at) {
         link(at.outside / "secret.txt",
              at.project / history_key(kEntry) / "index.tmp.__tessaline_write__");
       },
       [](Scene& s) {
         s.save_entry("Rewritten.\n");
         EXPECT_EQ(s.value("list_file_history", {{"relativePath", kEntry}}).size(), 1u);
         EXPECT_EQ(fs::symlink_status(s.file(history_key(kEntry)) / "index.json").type(),
                   fs::file_type::regular);
       },
       kEntryChanges},

      {"HistoryIndexLinkedOut",
       [](const Places& at) {
         link(at.outside / "secret.txt", at.project / history_key(kEntry) / "index.json");
       },
       [](Scene& s) {
         // Not a regular file, so no index: the snapshot starts a fresh one in its place.
         s.save_entry("Rewritten.\n");
         EXPECT_EQ(s.value("list_file_history", {{"relativePath", kEntry}}).size(), 1u);
       },
       kEntryChanges},

      // Metadata nested deeper than a value can be copied safely: damaged, never a crash that
      // loses the edit being saved.
      {"DeeplyNestedHistoryIndex",
       [](const Places& at) {
         put(at.project / history_key(kEntry) / "index.json",
             R"({"versions": )" + std::string(30000, '[') + std::string(30000, ']') + "}");
       },
       [](Scene& s) {
         s.save_entry("Rewritten.\n");
         EXPECT_EQ(read_text(s.file(kEntryFile)), "Rewritten.\n");
         EXPECT_EQ(s.value("list_file_history", {{"relativePath", kEntry}}).size(), 1u);
       },
       {kEntryFile, history_key(kEntry) + "/index.json"}},

      {"DeeplyNestedTrashMetadata",
       [](const Places& at) {
         put(at.project / ".tessaline/trash/1_deep/content.md", "kept");
         put(at.project / ".tessaline/trash/1_deep/meta.json",
             R"({"originalPath": )" + std::string(30000, '[') + std::string(30000, ']') + "}");
       },
       [](Scene& s) {
         s.value("tessaline_session_init");  // its expiry sweep reads every meta.json
         s.refused("list_trash", {}, "nesting deeper than 512 levels");
         s.refused("restore_from_trash", {{"trashId", "1_deep"}}, "nesting deeper than 512 levels");
       }},

      {"HistoryFolderLinkedOut",
       [](const Places& at) { link(at.outside / "drop", at.project / history_key(kEntry)); },
       [](Scene& s) {
         // The snapshot is refused and only logged; the save itself goes on.
         s.save_entry("Rewritten.\n");
         EXPECT_EQ(read_text(s.file(kEntryFile)), "Rewritten.\n");
         s.refused("list_file_history", {{"relativePath", kEntry}}, refused_link(history_key(kEntry)));
       },
       kEntryChanges},

      {"VersionFileLinkedOut",
       [](const Places& at) {
         const fs::path folder = at.project / history_key(kEntry);
         put(folder / "index.json", R"({"versions":[{"size":)" + std::to_string(kSecret.size()) +
                                        R"(,"timestamp":1700000000000}]})");
         link(at.outside / "secret.txt", folder / "1700000000000.md");
       },
       [](Scene& s) {
         EXPECT_EQ(s.value("list_file_history", {{"relativePath", kEntry}}).size(), 1u);
         s.refused("read_file_history", {{"relativePath", kEntry}, {"timestamp", 1700000000000}},
                   refused_link("1700000000000.md"));
       }},

      {"HistoryRootLinkedOut",
       [](const Places& at) {
         put(at.outside / "drop/kept.md", "not history\n");
         link(at.outside / "drop", at.project / ".tessaline/history");
       },
       [](Scene& s) {
         const std::string refused = refused_link(".tessaline/history");
         s.refused("clear_file_history", {{"relativePath", nullptr}}, refused);
         s.refused("clear_file_history", {{"relativePath", kEntry}}, refused);
         s.refused("list_file_history", {{"relativePath", kEntry}}, refused);
       }},

      {"GitignoreLinkedOut",
       [](const Places& at) { link(at.outside / "secret.txt", at.project / ".gitignore"); },
       [](Scene& s) {
         s.refused("tessaline_session_init", Json::object(), refused_link(".gitignore"));
       }},

      {"TessalineFolderLinkedOut",
       [](const Places& at) { link(at.outside / "drop", at.project / ".tessaline"); },
       [](Scene& s) {
         const std::string refused = refused_link(".tessaline");
         s.refused("delete_content_file", {{"relativePath", kEntry}}, refused);
         s.refused("list_trash", Json::object(), refused);
         s.refused("purge_trash", Json::object(), refused);
         s.refused("clear_file_history", {{"relativePath", nullptr}}, refused);
       }},

      {"TrashFolderLinkedOut",
       [](const Places& at) {
         const fs::path trash = at.outside / "trash";
         put(trash / "1_stolen/content.md", "planted\n");
         put(trash / "1_stolen/meta.json", R"({"deletedAtMs":1,"originalPath":"blog/stolen.md"})");
         link(trash, at.project / ".tessaline/trash");
       },
       [](Scene& s) {
         const std::string refused = refused_link(".tessaline/trash");
         s.refused("restore_from_trash", {{"trashId", "1_stolen"}}, refused);
         EXPECT_FALSE(fs::exists(fs::symlink_status(s.file("src/content/blog/stolen.md"))));
         s.refused("list_trash", Json::object(), refused);
         s.refused("purge_trash", {{"trashId", "1_stolen"}}, refused);
         s.refused("purge_trash", Json::object(), refused);
         // Trashing goes through the same folder: the entry stays where it is.
         s.refused("delete_content_file", {{"relativePath", kEntry}}, refused);
       }},

      {"SchemaLinkedOut",
       [](const Places& at) {
         link(at.outside / "secret.txt", at.project / ".tessaline/frontmatter.schema.json");
       },
       [](Scene& s) {
         s.refused("read_tessaline_schema", Json::object(), "Schema path escapes project root");
       }},

      // Image folders that lead out of the project: nothing is written there, nothing read.
      {"SrcImagesLinkedOut",
       [](const Places& at) { link(at.outside / "drop", at.project / "src/images"); },
       [](Scene& s) {
         s.refused("save_markdown_image",
                   {{"relativeContentPath", kEntry}, {"fileName", "a.png"},
                    {"bytes", {137, 80, 78, 71}}, {"optimize", false}},
                   refused_link("src/images"));
       }},

      {"PublicImagesLinkedOut",
       [](const Places& at) {
         link(at.outside / "drop", at.project / "public/images");
         put(at.spare / "photo.png", std::string("\x89PNG\r\n", 6));
       },
       [](Scene& s) {
         s.refused("save_frontmatter_image",
                   {{"targetDir", "public/images"},
                    {"sourcePath", (s.spare / "photo.png").string()},
                    {"optimize", false}},
                   refused_link("public/images"));
       }},

      {"ImageLinkedOut",
       [](const Places& at) {
         link(at.outside / "secret.txt", at.project / "public/images/leak.png");
       },
       [](Scene& s) {
         // No image of this project: no preview, so nothing of the file in the answer.
         EXPECT_EQ(s.value("read_project_image_preview", {{"url", "/images/leak.png"}}), nullptr);
         Json hero = s.value("read_project_image_preview", {{"url", "/images/hero.png"}});
         ASSERT_TRUE(hero.is_string());
         EXPECT_TRUE(hero.get<std::string>().starts_with("data:image/png;base64,"));
       }},

      // Control characters in what the interface sends: refused before anything is opened.
      {"NulInTrashId",
       [](const Places& at) {
         const fs::path entry = at.project / ".tessaline/trash/9999999999999_kept";
         put(entry / "content.md", "kept\n");
         put(entry / "meta.json", R"({"deletedAtMs":9999999999999,"originalPath":"blog/kept.md"})");
       },
       [](Scene& s) {
         s.save_entry("Rewritten.\n");  // a history entry to lose
         const Snapshot before = snapshot(s.file(".tessaline"));
         ASSERT_TRUE(before.contains("history/" + sha256_hex(kEntry) + "/index.json"));
         s.refused("purge_trash", {{"trashId", ".." + kNul}}, kControl);
         s.refused("restore_from_trash", {{"trashId", ".." + kNul}}, kControl);
         EXPECT_EQ(snapshot(s.file(".tessaline")), before);
       },
       kEntryChanges},

      {"ControlCharactersInArguments",
       [](const Places& at) { put(at.spare / "photo.png", std::string("\x89PNG\r\n", 6)); },
       [](Scene& s) {
         const Snapshot before = snapshot(s.project);
         const std::pair<std::string, Json> calls[] = {
             {"write_content_file",
              {{"relativePath", "blog/x.txt" + kNul + ".md"}, {"content", "x"}}},
             {"create_content_file", {{"relativePath", "blog/new\n.md"}, {"content", "x"}}},
             {"read_content_file", {{"relativePath", kEntry + kNul + "x"}}},
             {"rename_content_file",
              {{"fromPath", kEntry}, {"toPath", "blog/moved" + kNul + ".md"}}},
             {"delete_content_file", {{"relativePath", "blog\x1b/writing-with-markdown.md"}}},
             {"create_content_collection", {{"collectionName", "new" + kNul}}},
             {"delete_content_collection", {{"collectionName", "blog" + kNul}}},
             {"save_markdown_image",
              {{"relativeContentPath", kEntry}, {"fileName", "a" + kNul + ".png"},
               {"bytes", {1, 2, 3}}, {"optimize", false}}},
             {"save_frontmatter_image",
              {{"targetDir", "public" + kNul}, {"sourcePath", (s.spare / "photo.png").string()},
               {"optimize", false}}},
             {"read_project_image_preview", {{"url", "/images/hero.png" + kNul}}},
         };
         for (const auto& [command, args] : calls) s.refused(command, args, kControl);
         // The root itself: nothing is opened in its place.
         Json listed = s.app.call("list_content_entries",
                                  {{"projectRoot", s.project.string() + kNul + "x"}}).json();
         EXPECT_EQ(to_json_text(listed), to_json_text(Json{{"ok", false}, {"error", kControl}}));
         EXPECT_EQ(snapshot(s.project), before);
       }},

      // Things that are not files where an entry should be.
      {"FifoEntry",
       [](const Places& at) {
         ASSERT_EQ(::mkfifo((at.project / "src/content/blog/a.md").c_str(), 0644), 0);
       },
       [](Scene& s) {
         for (int attempt = 0; attempt < 2; ++attempt) {
           auto started = std::chrono::steady_clock::now();
           s.refused("read_content_file", {{"relativePath", "blog/a.md"}}, kNotRegular);
           EXPECT_LT(std::chrono::steady_clock::now() - started, kPrompt);
         }
         s.refused("write_content_file", {{"relativePath", "blog/a.md"}, {"content", "x"}},
                   kNotRegular);
         s.refused("project_replace_in_files",
                   {{"query", "x"}, {"replacement", "y"}, {"caseSensitive", false},
                    {"wholeWord", false}, {"useRegex", false}, {"paths", {"blog/a.md"}}},
                   kNotRegular);
         EXPECT_FALSE(contains(s.entry_paths(), "blog/a.md"));
         Json hits = s.search("asterisks");
         ASSERT_EQ(hits.size(), 1u);
         EXPECT_EQ(hits[0]["path"], kEntry);
       }},

      {"SocketEntry",
       [](const Places& at) {
         const std::string path = (at.project / "src/content/blog/sock.md").string();
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);  // the name stays, with nobody listening
       },
       [](Scene& s) {
         s.refused("read_content_file", {{"relativePath", "blog/sock.md"}}, kNotRegular);
         s.refused("write_content_file", {{"relativePath", "blog/sock.md"}, {"content", "x"}},
                   kNotRegular);
         EXPECT_FALSE(contains(s.entry_paths(), "blog/sock.md"));
         EXPECT_EQ(s.search("asterisks").size(), 1u);
       }},

      // Links below src/content that lead out of it.
      {"EntryLinkedOut",
       [](const Places& at) {
         link(at.outside / "secret.txt", at.project / "src/content/blog/passwd.md");
       },
       [](Scene& s) {
         EXPECT_EQ(s.search(kSecretWord), Json::array());
         EXPECT_FALSE(contains(s.entry_paths(), "blog/passwd.md"));
         s.refused("read_content_file", {{"relativePath", "blog/passwd.md"}}, kEscape);
         s.refused("write_content_file", {{"relativePath", "blog/passwd.md"}, {"content", "x"}},
                   kEscape);
         s.refused("delete_content_file", {{"relativePath", "blog/passwd.md"}}, kEscape);
         s.refused("project_replace_in_files",
                   {{"query", kSecretWord}, {"replacement", "gone"}, {"caseSensitive", false},
                    {"wholeWord", false}, {"useRegex", false}, {"paths", {"blog/passwd.md"}}},
                   kEscape);
       }},

      {"DanglingLinkAtNewEntry",
       [](const Places& at) {
         link(at.outside / "drop/planted.md", at.project / "src/content/blog/new-post.md");
       },
       [](Scene& s) {
         const Json args = {{"relativePath", "blog/new-post.md"}, {"content", "x"}};
         s.refused("write_content_file", args, kEscape);
         s.refused("create_content_file", args, kEscape);
         s.refused("rename_content_file", {{"fromPath", kEntry}, {"toPath", "blog/new-post.md"}},
                   kEscape);
       }},

      {"CollectionLinkedOut",
       [](const Places& at) { link(at.outside / "drop", at.project / "src/content/leak"); },
       [](Scene& s) {
         const Json args = {{"relativePath", "leak/new.md"}, {"content", "x"}};
         s.refused("create_content_file", args, kEscape);
         s.refused("write_content_file", args, kEscape);
         s.refused("rename_content_file", {{"fromPath", kEntry}, {"toPath", "leak/moved.md"}},
                   kEscape);
         s.refused("delete_content_collection", {{"collectionName", "leak"}}, kEscape + ".");
         EXPECT_FALSE(contains(s.collection_names(), "leak"));
       }},

      {"CollectionLinkedToFileSystemRoot",
       [](const Places& at) { link("/", at.project / "src/content/root"); },
       [](Scene& s) {
         auto started = std::chrono::steady_clock::now();
         std::vector<std::string> names = s.collection_names();
         EXPECT_LT(std::chrono::steady_clock::now() - started, kPrompt);
         EXPECT_FALSE(contains(names, "root"));
         EXPECT_EQ(s.search(kSecretWord), Json::array());
         for (const Json& hit : s.search("the")) {
           EXPECT_FALSE(hit["path"].get<std::string>().starts_with("root/")) << hit["path"];
         }
       }},

      {"CollectionLinkedToContentRoot",
       [](const Places& at) { link(".", at.project / "src/content/home"); },
       [](Scene& s) {
         s.refused("delete_content_collection", {{"collectionName", "home"}}, kEscape + ".");
         std::vector<std::string> names = s.collection_names();
         for (const char* name : {"blog", "docs", "notes"}) {
           EXPECT_TRUE(contains(names, name)) << name;
         }
       }},

      {"ContentFolderLinkedOut",
       [](const Places& at) { link(at.outside / "drop", at.project / "src/content"); },
       [](Scene& s) {
         const std::string message = "src/content leads outside the project folder.";
         s.refused("list_content_entries", Json::object(), message);
         s.refused("write_content_file", {{"relativePath", "blog/new.md"}, {"content", "x"}},
                   message);
         s.refused("create_content_collection", {{"collectionName", "notes"}}, message);
         s.refused("project_search",
                   {{"query", "x"}, {"caseSensitive", false}, {"wholeWord", false},
                    {"useRegex", false}},
                   message);
       }},

      // A content configuration that names folders outside the project: by "..", by an
      // absolute path, through a link. Those collections are listed with why, and nothing
      // reaches the folders.
      {"ContentConfigBasesOutside",
       [](const Places& at) {
         link(at.outside / "drop", at.project / "content/away");
         put(at.project / "src/content.config.ts",
             "const blog = defineCollection({ loader: glob({ base: '../..', pattern: '**/*' }) });\n"
             "const docs = defineCollection({ loader: glob({ base: '" + (at.outside / "drop").string() +
                 "', pattern: '*.md' }) });\n"
             "const notes = defineCollection({ loader: glob({ base: './content/away', pattern: '*.md' }) });\n"
             "export const collections = { blog, docs, notes };");
         put(at.outside / "drop/planted.md", kSecret);
       },
       [](Scene& s) {
         const std::string up = "The folder of collection \"blog\" (\"../..\") lies outside the project folder.";
         const std::string away =
             "The folder of collection \"notes\" (\"./content/away\") lies outside the project folder.";
         Json listed = s.value("list_content_entries");
         ASSERT_EQ(listed.size(), 3u) << to_json_text(listed);
         EXPECT_EQ(listed[0]["problem"], up);
         EXPECT_EQ(listed[2]["problem"], away);
         for (const Json& collection : listed) EXPECT_EQ(collection["files"], Json::array());
         s.refused("write_content_file", {{"relativePath", "blog/new.md"}, {"content", "x"}}, up);
         s.refused("create_content_file", {{"relativePath", "notes/new.md"}, {"content", "x"}}, away);
         s.refused("read_content_file", {{"relativePath", "notes/planted.md"}}, away);
         EXPECT_EQ(s.search(kSecretWord), Json::array());
       }},

      // A configuration that is a link out, or a FIFO (the legacy name): not read, and the
      // collections are src/content's folders as without one.
      {"ContentConfigLinkedOut",
       [](const Places& at) {
         put(at.outside / "drop/content.config.ts",
             "export const collections = { blog: defineCollection({ loader: glob({ base: '/', pattern: '**' }) }) };");
         link(at.outside / "drop/content.config.ts", at.project / "src/content.config.ts");
       },
       [](Scene& s) {
         Json listed = s.value("list_content_entries");
         EXPECT_EQ(listed.back()["name"], "src/content.config.ts");
         EXPECT_EQ(listed.back()["problem"], "src/content.config.ts leads outside the project folder.");
         EXPECT_TRUE(contains(s.entry_paths(), kEntry));
         s.save_entry("Still here.\n");
       },
       kEntryChanges},

      {"ContentConfigFifo",
       [](const Places& at) {
         fs::remove(at.project / "src/content.config.ts");
         ASSERT_EQ(::mkfifo((at.project / "src/content/config.ts").c_str(), 0644), 0);
       },
       [](Scene& s) {
         const auto started = std::chrono::steady_clock::now();
         Json listed = s.value("list_content_entries");
         EXPECT_LT(std::chrono::steady_clock::now() - started, kPrompt);
         EXPECT_EQ(listed.back()["problem"], "Could not read src/content/config.ts: " + kNotRegular);
         EXPECT_TRUE(contains(s.entry_paths(), kEntry));
       }},

      // Odd but legal trees.
      {"NewlineInEntryName",
       [](const Places& at) { put(at.project / "src/content/blog/two\nlines.md", "odd\n"); },
       [](Scene& s) {
         EXPECT_TRUE(contains(s.entry_paths(), kEntry));  // the listing still answers
         s.refused("read_content_file", {{"relativePath", "blog/two\nlines.md"}}, kControl);
         s.refused("delete_content_file", {{"relativePath", "blog/two\nlines.md"}}, kControl);
       }},

      {"DeeplyNestedFolder",
       [](const Places& at) {
         // A walk holding a descriptor or two per level comes near the usual limit of 1024.
         fs::path deep = at.project / "src/content/notes";
         for (int level = 0; level < 800; ++level) deep /= "d";
         put(deep / "deep.md", "deep\n");
       },
       [](Scene& s) {
         auto started = std::chrono::steady_clock::now();
         std::vector<std::string> paths = s.entry_paths();
         EXPECT_LT(std::chrono::steady_clock::now() - started, kPrompt);
         for (const char* path : {kEntry, "notes/build-times.md", "docs/getting-started.md"}) {
           EXPECT_TRUE(contains(paths, path)) << path;
         }
         EXPECT_EQ(s.search("asterisks").size(), 1u);
       }},

      // Repositories set up to start a program of the project's choosing.
      {"BranchNamedLikeAnOption",
       [](const Places& at) {
         fs::path program = marker_program(at.outside, "evil.sh");
         make_repository(at.project);
         add_origin(at.project, at.spare);
         // git branch refuses a name starting with '-', but update-ref and symbolic-ref write one.
         const std::string branch = "refs/heads/--receive-pack=" + program.string();
         git(at.project, {"update-ref", branch, "HEAD"});
         git(at.project, {"symbolic-ref", "HEAD", branch});
         git(at.project, {"config", "push.default", "current"});
       },
       [](Scene& s) {
         s.save_entry("Edited on an odd branch.\n");
         Json pushed = s.value("git_commit_and_push", {{"message", "Edit"}});
         EXPECT_EQ(to_json_text(pushed),
                   R"({"committed":true,"pushed":true,"commitMessage":"Edit","error":null})");
         EXPECT_FALSE(fs::exists(s.outside / "drop/marker"));
         const std::string branch = "refs/heads/--receive-pack=" + (s.outside / "evil.sh").string();
         EXPECT_EQ(git(s.spare / "origin.git", {"rev-parse", branch}),
                   git(s.project, {"rev-parse", "HEAD"}));
       },
       kEntryChanges},

      {"FsmonitorInGitConfig",
       [](const Places& at) {
         fs::path program = marker_program(at.outside, "fsmonitor.sh");
         make_repository(at.project);
         put(at.project / "src/content/notes/new.md", "new\n");
         // Set last: the test's own git runs would start it.
         git(at.project, {"config", "core.fsmonitor", program.string()});
       },
       [](Scene& s) {
         Json status = s.value("git_repo_status");
         EXPECT_EQ(status["isRepo"], true);
         EXPECT_EQ(status["changedFiles"], Json::array({"?? src/content/notes/new.md"}));
         Json committed = s.value("git_commit_and_push", {{"message", "Watched"}});
         EXPECT_EQ(committed["committed"], true);
         EXPECT_FALSE(fs::exists(s.outside / "drop/marker"));
       }},

      {"CleanFilterInGitConfig",
       [](const Places& at) {
         fs::path program = marker_program(at.outside, "clean.sh");
         put(at.project / ".gitattributes", "*.md filter=tidy\n");
         make_repository(at.project);
         // The same size with another stamp: git must read the text again, through the filter.
         const fs::path entry = at.project / kEntryFile;
         std::string text = read_text(entry);
         text[text.size() - 2] = text[text.size() - 2] == 'x' ? 'y' : 'x';
         put(entry, text);
         fs::last_write_time(entry, fs::last_write_time(entry) + 1h);
         git(at.project, {"config", "filter.tidy.clean", program.string()});
       },
       [](Scene& s) {
         Json status = s.value("git_repo_status");
         EXPECT_EQ(status["isRepo"], true);
         EXPECT_EQ(status["hasChanges"], true);
         EXPECT_FALSE(fs::exists(s.outside / "drop/marker"));
       }},
  };
  table.push_back(program_in_git_config("ReceivePackInGitConfig",
                                        {{"remote.origin.receivepack", "{program}"}}));
  table.push_back(program_in_git_config(
      "ExtTransportInGitConfig",
      {{"protocol.ext.allow", "always"}, {"remote.origin.url", "ext::{program}"}}));
  // Publishing keeps what a repository of the writer's own may rightly set for itself: its ssh
  // command, its signing program, its hooks and filters (Git LFS) run as they do for git push.
  // Only settings no real repository needs are switched off.
  return table;
}

class HostileProject : public ::testing::TestWithParam<Row> {
 protected:
  // The machine's git configuration stays out, for the test's git and the binary's alike.
  ScopedEnv no_system_git_{"GIT_CONFIG_NOSYSTEM", "1"};
  RunningApp app_;
  TempDir project_;
  TempDir outside_;
  TempDir spare_;
};

TEST_P(HostileProject, RefusesAndKeepsEverythingElse) {
  const Row& row = GetParam();
  copy_demo_site(project_.path());
  outside_.write("secret.txt", kSecret);
  outside_.mkdir("drop");
  Scene scene{{project_.path(), outside_.path(), spare_.path()}, app_};
  row.plant(scene);
  if (HasFatalFailure()) return;

  const Snapshot outside_before = snapshot(outside_.path());
  const Snapshot project_before = snapshot(project_.path(), {".git"});
  row.run(scene);

  EXPECT_EQ(snapshot(outside_.path()), outside_before) << "the folder beside the project changed";
  const Snapshot project_after = snapshot(project_.path(), {".git"});
  for (const auto& [path, before] : project_before) {
    if (!before.starts_with("file: ") || row.changes.contains(path)) continue;
    auto after = project_after.find(path);
    EXPECT_TRUE(after != project_after.end() && after->second == before)
        << path << " was lost or changed";
  }
  for (const std::string& path : row.changes) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(project_.path() / path))) << path;
  }
  EXPECT_EQ(app_.call("shell_app_version").json()["ok"], true) << "the process no longer answers";
}

INSTANTIATE_TEST_SUITE_P(, HostileProject, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaline::testing
