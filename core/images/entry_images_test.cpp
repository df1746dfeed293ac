/*
 * Checks the path arithmetic on plain text, then storing and previewing of entry pictures on a
 * small site in a temporary folder. The fixture writes a configuration with two collections, one
 * of them kept outside src/content, so that an entry's path and its place on disk differ. Its save
 * helper fills in the arguments that rarely change. The tables run their rows in order within one
 * project, so a picture stored by one row can decide the name a later row gets. A second temporary
 * folder is the place that links lead out to.
 */
#include "core/images/entry_images.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/images/image_preview.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::read_text;
using testing::TempDir;

// A 2 x 2 RGB PNG.
constexpr std::string_view kTinyPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x02\x00\x00\x00\xFD\xD4\x9A\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF"
    "\xC0\x00\x44\x0C\x60\xF2\x3F\x00\x1B\xF2\x03\xFD\xF3\xE7\x4B\xB1\x00\x00\x00\x00\x49\x45\x4E"
    "\x44\xAE\x42\x60\x82",
    74);

TEST(EntryImagePaths, PathFromEntryFolderTable) {
  struct Case {
    const char* folder;
    const char* target;
    const char* path;
  };
  // In the fourth row both paths begin with content, so one step up leaves posts and shared/x.png
  // follows. With an empty folder there is nothing to leave and the path starts with "./".
  const Case cases[] = {
      {"content/posts/first-light", "content/posts/first-light/cover.png", "./cover.png"},
      {"content/posts/first-light", "content/posts/first-light/img/a.png", "./img/a.png"},
      {"content/posts/2025", "src/assets/x.webp", "../../../src/assets/x.webp"},
      {"content/posts", "content/shared/x.png", "../shared/x.png"},
      // a folder named like the file is no shared piece
      {"a/b", "a/b", "../b"},
      {"", "cover.png", "./cover.png"},
      {"", "src/a.png", "./src/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_from_entry_folder(c.folder, c.target), c.path) << c.folder << " " << c.target;
}

TEST(EntryImagePaths, ResolveFromEntryFolderTable) {
  struct Case {
    const char* folder;
    const char* relative;
    std::optional<std::string> resolved;
  };
  // The pieces are worked out as text alone: in the third row a is added and dropped again, and no
  // such folder has to exist.
  const Case cases[] = {
      {"content/posts/first-light", "./cover.png", "content/posts/first-light/cover.png"},
      {"content/posts/2025", "../../../src/assets/x.jpg", "src/assets/x.jpg"},
      {"content/posts", "./a/../b.png", "content/posts/b.png"},
      {"content/posts", "../../../x.png", std::nullopt},  // above the project
      {"content", "../", std::nullopt},                   // the project folder itself
      {"", "./a.png", "a.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_from_entry_folder(c.folder, c.relative), c.resolved) << c.folder << " " << c.relative;
  }
  for (const char* path : {"./a.png", "../a.png"}) EXPECT_TRUE(is_entry_relative_path(path)) << path;
  // A leading dot is not enough: ".a.png" and "..a.png" have no slash after the dots, so they are
  // ordinary names.
  for (const char* path : {"a.png", "/a.png", ".a.png", "..a.png", "~/assets/a.png"}) {
    EXPECT_FALSE(is_entry_relative_path(path)) << path;
  }
}

// A site with a collection in content/posts (glob loader) and one in src/content/blog.
class EntryImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // post names its base, so "post/2025/notes.md" is the file content/posts/2025/notes.md. blog
    // names none and is found in src/content/blog.
    project.write("src/content.config.ts",
                  "import { glob } from 'astro/loaders';\n"
                  "const post = defineCollection({ loader: glob({ base: './content/posts', pattern: '**/*.md' }) });\n"
                  "const blog = defineCollection({});\n"
                  "export const collections = { post, blog };\n");
    project.write("content/posts/first-light/index.md", "---\ntitle: A\n---\n");
    project.write("content/posts/2025/notes.md", "---\ntitle: B\n---\n");
    project.write("content/posts/post.md", "---\ntitle: C\n---\n");
    project.write("src/content/blog/hello.md", "---\ntitle: D\n---\n");
  }
  std::string root() const { return project.path().string(); }
  // The bytes are no picture, and with optimize off they must be stored unchanged, so a test can
  // compare the file as text.
  Result<SavedEntryImage> save(const char* entry, const char* target_dir, const char* name = "cover.png") {
    return save_entry_image(root(), entry, target_dir, name, "png bytes", false);
  }

  TempDir project;
  TempDir outside;
};

TEST_F(EntryImages, PlacementTable) {
  struct Case {
    const char* entry;
    const char* target_dir;
    const char* relative_path;
    const char* path;
  };
  // Order matters here: the third row stores cover.png in content/posts, and for that reason the
  // fourth gets cover-1.png. The third row's blank target also has to count as no target.
  const Case cases[] = {
      // an index.md entry's pictures go to its own folder
      {"post/first-light/index.md", "", "content/posts/first-light/cover.png", "./cover.png"},
      {"post/2025/notes.md", "", "content/posts/2025/cover.png", "./cover.png"},
      // a post.md beside others: beside it, numbered when the name is taken
      {"post/post.md", " ", "content/posts/cover.png", "./cover.png"},
      {"post/post.md", "", "content/posts/cover-1.png", "./cover-1.png"},
      {"post/2025/notes.md", "src/assets/", "src/assets/cover.png", "../../../src/assets/cover.png"},
      {"post/2025/notes.md", "/content/posts/2025/img", "content/posts/2025/img/cover.png", "./img/cover.png"},
      {"blog/hello.md", "", "src/content/blog/cover.png", "./cover.png"},
  };
  for (const Case& c : cases) {
    Result<SavedEntryImage> saved = save(c.entry, c.target_dir);
    // Stops at the first failure, since there is no value to read then and a later row may depend
    // on this picture.
    ASSERT_TRUE(saved.ok()) << c.entry << ": " << saved.error();
    EXPECT_EQ(saved.value().relative_path, c.relative_path) << c.entry;
    EXPECT_EQ(saved.value().path, c.path) << c.entry;
    // Holds for the numbered file as well: alt and the fragment's text come from the stem without
    // the number, while the path has it.
    EXPECT_EQ(saved.value().alt, "Cover");
    EXPECT_EQ(saved.value().markdown_fragment, std::string("![cover](") + c.path + ")");
    EXPECT_EQ(read_text(project.path() / c.relative_path), "png bytes");
  }
}

TEST_F(EntryImages, OptimisedPicturesAreStoredAsWebp) {
  // Needs real PNG bytes, because the optimiser has to decode them. The stem stays and the
  // extension changes to match the new format.
  Result<SavedEntryImage> saved = save_entry_image(root(), "post/first-light/index.md", "", "Hero shot.png", kTinyPng, true);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value().path, "./Hero shot.webp");
  EXPECT_EQ(saved.value().markdown_fragment, "![Hero shot](<./Hero shot.webp>)");
  // A WebP file is a RIFF container: four bytes "RIFF", four bytes of length, then "WEBP" at
  // offset 8.
  EXPECT_EQ(read_text(project.path() / "content/posts/first-light/Hero shot.webp").substr(8, 4), "WEBP");
}

TEST_F(EntryImages, RefusalsWriteNothingOutside) {
  outside.mkdir("spill");
  // Two ways out of the project: this link sits on an entry's path, the next one serves as a
  // target folder.
  fs::create_symlink(outside.path() / "spill", project.path() / "content/posts/linked");
  fs::create_symlink(outside.path() / "spill", project.path() / "src/out");
  struct Case {
    const char* entry;
    const char* target_dir;
    const char* name;
    // With nullptr only the refusal is checked, not its wording.
    const char* error;
  };
  const Case cases[] = {
      {"post/first-light/index.md", "../elsewhere", "a.png", "Invalid target directory."},
      {"post/first-light/index.md", "src/./x", "a.png", "Invalid target directory."},
      {"post/first-light/index.md", "src\\x", "a.png", "Invalid target directory."},
      {"post/first-light/index.md", "src/\x1bx", "a.png", kControlCharacterMessage},
      {"post/first-light/index.md", "", "a\x01.png", kControlCharacterMessage},
      {"post/first-light/index.md", "", "..", "Invalid file name."},
      {"post/first-light/index.md", "", "a\xFF.png", "Invalid file name."},
      {"post/first-light/index.md", "src/out", "a.png", nullptr},  // link refused
      {"post/../../etc/passwd", "", "a.png", nullptr},
      {"post/linked/x.md", "", "a.png", nullptr},
  };
  for (const Case& c : cases) {
    Result<SavedEntryImage> saved = save(c.entry, c.target_dir, c.name);
    ASSERT_FALSE(saved.ok()) << c.entry << " " << c.target_dir;
    if (c.error != nullptr) {
      EXPECT_EQ(saved.error(), c.error) << c.entry << " " << c.target_dir;
    }
  }
  // Looked at after all rows, because an error alone would not show that nothing had been written
  // before it.
  EXPECT_TRUE(fs::is_empty(outside.path() / "spill"));
  // A refused target or name must not fall back to the entry's own folder either.
  EXPECT_FALSE(fs::exists(project.path() / "content/posts/first-light/a.png"));
}

TEST_F(EntryImages, AFifoOrLinkAtTheNameIsSteppedOver) {
  // Opening a fifo to write can block until someone reads it, so the writer has to treat the name
  // as taken.
  ASSERT_EQ(::mkfifo((project.path() / "content/posts/first-light/cover.png").c_str(), 0600), 0);
  // The link's target does not exist, so a check that follows links would call the name free and
  // the write would create a file outside the project.
  fs::create_symlink(outside.path() / "cover-1.png", project.path() / "content/posts/first-light/cover-1.png");
  Result<SavedEntryImage> saved = save("post/first-light/index.md", "");
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The fifo holds cover.png and the link cover-1.png, which leaves number 2.
  EXPECT_EQ(saved.value().path, "./cover-2.png");
  EXPECT_FALSE(fs::exists(outside.path() / "cover-1.png"));
}

TEST_F(EntryImages, AnEntryReachedThroughALinkInsideUsesItsRealFolder) {
  fs::create_directory_symlink(project.path() / "content/posts/first-light", project.path() / "content/posts/alias");
  Result<std::string> folder = entry_image_folder(root(), "post/alias/index.md");
  ASSERT_TRUE(folder.ok()) << folder.error();
  // The alias is gone from the answer, so relative paths are counted from where the file lies, not
  // from where the link stands.
  EXPECT_EQ(folder.value(), "content/posts/first-light");
  Result<SavedEntryImage> saved = save("post/alias/index.md", "src/assets");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value().path, "../../../src/assets/cover.png");
}

TEST_F(EntryImages, PreviewsResolveAgainstTheEntry) {
  // Each picture holds its own text, so the data shows which file was read when two entries both
  // ask for "./cover.png".
  project.write("content/posts/first-light/cover.png", "beside");
  project.write("src/assets/shared.jpg", "shared");
  project.write("content/posts/2025/cover.png", "notes cover");
  outside.write("secret.png", "secret");
  fs::create_symlink(outside.path() / "secret.png", project.path() / "content/posts/first-light/leak.png");
  struct Case {
    const char* entry;
    const char* url;
    std::optional<std::string> data;
  };
  // The data is the base64 form of the text written above, "beside" becoming YmVzaWRl, and the
  // type follows the extension: .jpg gives image/jpeg whatever the bytes are.
  const Case cases[] = {
      {"post/first-light/index.md", "./cover.png", "data:image/png;base64,YmVzaWRl"},
      {"post/2025/notes.md", "./cover.png", "data:image/png;base64,bm90ZXMgY292ZXI="},
      {"post/2025/notes.md", "../../../src/assets/shared.jpg", "data:image/jpeg;base64,c2hhcmVk"},
      {"post/2025/notes.md", "../../../../secret.png", std::nullopt},  // above the project
      {"post/first-light/index.md", "./leak.png", std::nullopt},       // a link out of it
      {"post/first-light/index.md", "./missing.png", std::nullopt},
  };
  for (const Case& c : cases) {
    // Two layers: a picture that cannot be shown is a success holding no value, while a refused
    // entry path is an error.
    Result<std::optional<std::string>> preview = read_project_image_preview(root(), c.url, c.entry);
    ASSERT_TRUE(preview.ok()) << c.url << ": " << preview.error();
    EXPECT_EQ(preview.value(), c.data) << c.entry << " " << c.url;
  }
  // Here the entry path itself climbs out, so the call fails instead of answering an empty
  // preview.
  EXPECT_FALSE(read_project_image_preview(root(), "./cover.png", "post/../../x.md").ok());
}

}  // namespace
}  // namespace tessaline
