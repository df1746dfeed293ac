/*
 * Lays out small projects in temporary folders and checks where their collections are found,
 * through the entry commands and list_content_entries instead of ContentRoots directly. Listings
 * are turned into one line by listing and describe, so a test compares folders, problems and entry
 * paths together. The tests cover a site with mixed loaders, bases that lead out of the project,
 * collections that overlap src/content, configurations that cannot be used, and configurations
 * reached through links. Where a path must be refused, the tests compare the message, and several
 * also look on disk to see that nothing was created.
 */
#include "core/project/content_roots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/content/collections.h"
#include "core/content/entry_files.h"
#include "core/project/paths.h"
#include "core/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::TempDir;

// "name[problem]: path path" per collection, " | " between them.
std::string describe(const std::vector<ContentCollection>& collections) {
  std::string text;
  for (const ContentCollection& collection : collections) {
    if (!text.empty()) text += " | ";
    text += collection.name;
    // Only a collection with its folder filled in shows it: a glob collection reads
    // "page@content/pages: page/about.md", one found by its name in src/content reads "legacy:
    // legacy/l.md".
    if (!collection.folder.empty()) text += "@" + collection.folder;
    if (!collection.problem.empty()) text += "[" + collection.problem + "]";
    text += ":";
    for (const ContentFile& file : collection.files) text += " " + file.path;
  }
  return text;
}

std::string listing(const TempDir& project) {
  Result<std::vector<ContentCollection>> listed = list_content_entries(project.path().string());
  // A failed listing becomes text too, so a project that cannot be opened is checked with the same
  // comparison.
  return listed.ok() ? describe(listed.value()) : "error: " + listed.error();
}

// A theme's layout: collections under content/, one a file() loader, one computed, and a
// legacy folder in src/content.
class ConfiguredSite : public ::testing::Test {
 protected:
  // Runs before each test on a new project folder, so the files one test creates or renames are
  // not seen by another.
  void SetUp() override {
    project.write("src/content.config.ts", R"(
      const post = defineCollection({ loader: glob({ base: "./content/posts", pattern: "**/*.{md,mdx}" }) });
      const page = defineCollection({ loader: glob({ base: './content/pages', pattern: `*.md` }) });
      const author = defineCollection({ loader: file('content/authors.json') });
      const notes = defineCollection({ loader: glob({ base: dir, pattern: '*.md' }) });
      export const collections = { post, page, author, notes };)");
    // Three files are there to be left out by the patterns: c.txt has the wrong extension, x.mdx
    // does not fit `*.md`, and archive/old.md lies a folder deeper than `*.md` reaches.
    // src/content/post has the name of a configured collection, so its ignored.md must not appear
    // under post.
    for (const char* file : {"content/posts/first/index.md", "content/posts/b.mdx", "content/posts/c.txt",
                             "content/pages/about.md", "content/pages/archive/old.md", "content/pages/x.mdx",
                             "src/content/notes/n.md", "src/content/post/ignored.md", "src/content/legacy/l.md"}) {
      project.write(file, "---\ntitle: x\n---\n");
    }
    project.write("content/authors.json", "[]");
  }
  std::string root() const { return project.path().string(); }

  TempDir project;
};

// The names come back sorted, not in the order of the export. The base of notes is computed, so
// that collection falls back to src/content/notes and shows no folder, while legacy is listed
// though the configuration does not mention it.
TEST_F(ConfiguredSite, ListsCollectionsUnderTheirNamesFromTheirFolders) {
  EXPECT_EQ(listing(project),
            "author[\"author\" is read by file(); its entries cannot be edited here.]: | "
            "legacy: legacy/l.md | "
            "notes: notes/n.md | "
            "page@content/pages: page/about.md | "
            "post@content/posts: post/b.mdx post/first/index.md");
}

TEST_F(ConfiguredSite, EntryPathsLeadIntoTheCollectionFolder) {
  // The folder 2025 does not exist yet; creating the entry makes it below content/posts.
  ASSERT_TRUE(create_content_file(root(), "post/2025/new.md", "---\ntitle: New\n---\n").ok());
  EXPECT_EQ(testing::read_text(project.path() / "content/posts/2025/new.md"), "---\ntitle: New\n---\n");
  EXPECT_EQ(read_content_file(root(), "post/first/index.md").value().frontmatter, "title: x");
  ASSERT_TRUE(rename_content_file(root(), "post/b.mdx", "post/renamed.mdx").ok());
  EXPECT_TRUE(anything_at(project.path() / "content/posts/renamed.mdx"));
  // notes is not a configured collection here, so root_for hands back src/content and keeps the
  // whole path "notes/n.md" inside it. The text is written with a line end added.
  ASSERT_TRUE(write_content_file(root(), "notes/n.md", "mine", std::nullopt).value().ok);
  EXPECT_EQ(testing::read_text(project.path() / "src/content/notes/n.md"), "mine\n");

  // For "page/archive/new.md" the collection name is cut off first, and the rest,
  // "archive/new.md", is matched against `*.md`, which does not cross a "/". The file() collection
  // answers with its stored problem, before any pattern is looked at. A collection name alone,
  // such as "post", names no entry in it.
  const std::pair<const char*, const char*> refused[] = {
      {"page/archive/new.md", "\"archive/new.md\" is not part of collection \"page\": its pattern is \"*.md\"."},
      {"author/a.md", "\"author\" is read by file(); its entries cannot be edited here."},
      {"post/../pages/x.md", "Invalid path"},
      {"post", "Invalid path"},
  };
  for (const auto& [path, message] : refused) {
    EXPECT_EQ(create_content_file(root(), path, "x").error(), message) << path;
  }
  EXPECT_FALSE(anything_at(project.path() / "content/pages/archive/new.md"));
}

// A configuration from a stranger: bases out of the project, by text or by link, never lead
// there, and the rest of the site still opens.
TEST(ContentRoots, BasesOutsideTheProjectAreRefused) {
  TempDir outside;
  outside.write("secret.md", "secret");
  TempDir project;
  fs::create_directory_symlink(outside.path(), project.path() / "away");
  project.mkdir("content/linked");
  fs::create_directory_symlink(outside.path(), project.path() / "content/linked/out");
  // Each base ends at a different step. up and abs are refused by their text alone; link reads as
  // the harmless path "away" and is refused only when locating it leads outside; gone is inside
  // but not found; inner opens, although it holds a link that leads out.
  project.write("src/content.config.ts",
                "const up = defineCollection({ loader: glob({ base: '../..', pattern: '**/*.md' }) });\n"
                "const abs = defineCollection({ loader: glob({ base: '" + outside.path().string() +
                    "', pattern: '*.md' }) });\n"
                "const link = defineCollection({ loader: glob({ base: './away', pattern: '*.md' }) });\n"
                "const gone = defineCollection({ loader: glob({ base: './nowhere', pattern: '*.md' }) });\n"
                "const inner = defineCollection({ loader: glob({ base: './content/linked', pattern: '**/*.md' }) });\n"
                "export const collections = { up, abs, link, gone, inner };");
  const std::string outside_text = "\"" + outside.path().string() + "\"";
  // The project has no src/content, so the listing succeeds only because inner gives it one folder
  // to edit in. inner itself lists no entries: the Markdown file behind its out link is not taken
  // up.
  EXPECT_EQ(listing(project),
            "abs[The folder of collection \"abs\" (" + outside_text + ") lies outside the project folder.]: | "
            "gone[The folder of collection \"gone\" (\"./nowhere\") does not exist.]: | "
            "inner@content/linked: | "
            "link[The folder of collection \"link\" (\"./away\") lies outside the project folder.]: | "
            "up[The folder of collection \"up\" (\"../..\") lies outside the project folder.]:");
  const std::string root = project.path().string();
  EXPECT_EQ(create_content_file(root, "link/new.md", "x").error(),
            "The folder of collection \"link\" (\"./away\") lies outside the project folder.");
  // The collection is usable here, so the refusal comes from resolving the path below its folder,
  // with the escape message set when that folder was opened.
  EXPECT_EQ(read_content_file(root, "inner/out/secret.md").error(), "Path escapes content directory");
  EXPECT_EQ(create_content_file(root, "inner/out/new.md", "x").error(), "Path escapes content directory");
  EXPECT_FALSE(anything_at(outside.path() / "new.md"));
}

// A configured collection in src/content under another name is listed and searched once.
TEST(ContentRoots, ACollectionInSrcContentUnderAnotherNameIsListedOnce) {
  TempDir project;
  project.write("src/content/posts/a.md", "a");
  project.write("src/content/docs/en/b.md", "b");
  project.write("src/content/docs/top.md", "t");
  project.write("src/content/notes/n.md", "n");
  project.write("src/content.config.ts",
                "const post = defineCollection({ loader: glob({ base: 'src/content/posts', pattern: '*.md' }) });\n"
                "const en = defineCollection({ loader: glob({ base: './src/content/docs/en', pattern: '*.md' }) });\n"
                "export const collections = { post, en };");
  // The folder posts is left out as a collection of its own because it is the same folder as
  // post's base, by device and inode. docs is left out because a configured base,
  // src/content/docs/en, lies inside it; top.md therefore appears nowhere.
  EXPECT_EQ(listing(project),
            "en@src/content/docs/en: en/b.md | notes: notes/n.md | post@src/content/posts: post/a.md");
}

TEST(ContentRoots, WithoutAReadableConfigurationSrcContentIsTheRule) {
  TempDir project;
  project.write("src/content/blog/a.md", "a");
  project.write("src/content.config.ts", std::string(kMostContentConfigBytes + 1, ' '));
  // The problem is listed as an item named after the configuration file, with no entries, next to
  // the collections of src/content.
  EXPECT_EQ(listing(project),
            "blog: blog/a.md | src/content.config.ts[The content configuration is too large to read.]:");

  // The legacy location, nested past what is read: the same.
  TempDir legacy;
  legacy.write("src/content/blog/a.md", "a");
  legacy.write("src/content/config.ts", std::string(5000, '{'));
  EXPECT_EQ(listing(legacy),
            "blog: blog/a.md | src/content/config.ts[The content configuration is nested too deeply to read.]:");

  // A configuration that is a FIFO, or a link out of the project, is not read.
  TempDir fifo;
  fifo.write("src/content/blog/a.md", "a");
  ASSERT_EQ(::mkfifo((fifo.path() / "src/content.config.ts").c_str(), 0600), 0);
  EXPECT_EQ(listing(fifo), "blog: blog/a.md | src/content.config.ts[Could not read src/content.config.ts: " +
                               std::string(kNotRegularFileMessage) + "]:");
  // The file outside declares blog with a file() loader. Had it been read, blog would show a
  // problem in place of its entry a.md.
  TempDir outside;
  outside.write("content.config.ts", "export const collections = { blog: defineCollection({ loader: file('x') }) };");
  TempDir linked;
  linked.write("src/content/blog/a.md", "a");
  fs::create_symlink(outside.path() / "content.config.ts", linked.path() / "src/content.config.ts");
  EXPECT_EQ(listing(linked),
            "blog: blog/a.md | src/content.config.ts[src/content.config.ts leads outside the project folder.]:");

  // An inline loader object, and a name declared twice (the first counts).
  TempDir inline_loader;
  inline_loader.write("src/content/blog/a.md", "a");
  inline_loader.write("src/content.config.ts",
                      "export const collections = { feed: defineCollection({ loader: { name: 'feed', load() {} } }), "
                      "blog: defineCollection({ loader: glob({ base: 'src/content/blog', pattern: '*.md' }) }), "
                      "blog: defineCollection({ loader: file('x') }) };");
  // The second blog is skipped because a configured collection already has that name; otherwise
  // file() would make it uneditable. The folder src/content/blog is not listed again either, as
  // its name is taken.
  EXPECT_EQ(listing(inline_loader),
            "blog@src/content/blog: blog/a.md | feed[\"feed\" is read by its own loader; its entries cannot be edited here.]:");

  // Names no entry path can carry are left to the src/content rule.
  TempDir odd;
  odd.write("src/content/blog/a.md", "a");
  odd.write("src/content.config.ts",
            "export const collections = { 'a/b': defineCollection({ loader: file('x') }), "
            "'\xff': defineCollection({ loader: file('y') }), '..': defineCollection({ loader: file('z') }) };");
  // The three names are dropped without a problem in the listing: one holds a "/", one is not
  // valid UTF-8, and ".." is no plain name.
  EXPECT_EQ(listing(odd), "blog: blog/a.md");

  // A configuration that declares nothing the editor can read needs src/content as before.
  TempDir bare;
  // Writing this file creates src but not src/content. blog has no readable loader, so no
  // configured folder is open and the failure of src/content becomes the answer for the whole
  // project.
  bare.write("src/content.config.ts", "export const collections = { blog };");
  EXPECT_EQ(listing(bare), "error: Missing or inaccessible src/content (\"" + bare.path().string() +
                               "/src/content\"): No such file or directory (os error 2)");
}

// The configuration is looked for in src/ and src/content/; links inside the project on the
// way, or as the file itself, are followed as for any other path.
TEST(ContentRoots, AConfigurationReachedThroughLinksInsideTheProjectIsRead) {
  const std::string config =
      "export const collections = { post: defineCollection({ loader: glob({ base: 'posts', pattern: '*.md' }) }) };";
  // lay_out changes the common project before it is listed; a null expected means that the listing
  // has to fail.
  struct Case {
    const char* name;
    void (*lay_out)(const TempDir&, const std::string&);
    const char* expected;
  };
  const Case cases[] = {
      {"the file is a link to another file inside",
       [](const TempDir& site, const std::string& text) {
         site.write("config/collections.ts", text);
         // A relative link is resolved from the folder that holds it, here src, so the target
         // needs "../" to reach config at the top of the project.
         fs::create_symlink("../config/collections.ts", site.path() / "src/content.config.ts");
       },
       "blog: blog/a.md | post@posts: post/p.md"},
      {"src is a link to a folder inside",
       [](const TempDir& site, const std::string& text) {
         site.write("site/content.config.ts", text);
         // content is moved out first because fs::remove deletes a folder only when it is empty,
         // and src has to go before the link can take its name.
         fs::rename(site.path() / "src/content", site.path() / "site/content");
         fs::remove(site.path() / "src");
         fs::create_symlink("site", site.path() / "src");
       },
       "blog: blog/a.md | post@posts: post/p.md"},
      {"src/content is a link, the configuration inside it",
       [](const TempDir& site, const std::string& text) {
         fs::rename(site.path() / "src/content", site.path() / "pages");
         fs::create_symlink("../pages", site.path() / "src/content");
         // Reached as src/content/config.ts, the older location, which is tried after the four
         // names in src.
         site.write("pages/config.ts", text);
       },
       "blog: blog/a.md | post@posts: post/p.md"},
      {"a later name in the same folder",
       [](const TempDir& site, const std::string& text) { site.write("src/content.config.mjs", text); },
       "blog: blog/a.md | post@posts: post/p.md"},
      {"src is a file: no configuration and no src/content",
       [](const TempDir& site, const std::string&) {
         // The file takes the place of the folder, so no configuration name can be found below it
         // and the search passes over them all. posts/p.md exists but nothing declares it.
         fs::remove_all(site.path() / "src");
         site.write("src", "not a folder");
       },
       nullptr},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // Each case needs its own project because the layouts move and delete folders. The common
    // files come first, since some layouts rename the src/content they create.
    TempDir site;
    site.write("src/content/blog/a.md", "a");
    site.write("posts/p.md", "p");
    each.lay_out(site, config);
    if (each.expected != nullptr) {
      EXPECT_EQ(listing(site), each.expected);
    } else {
      // Only the start is compared, because the rest of the message depends on the temporary path.
      EXPECT_EQ(listing(site).rfind("error: Missing or inaccessible src/content", 0), 0u) << listing(site);
    }
  }
}

}  // namespace
}  // namespace tessaline
