/*
 * Exercises the image import through its public functions, first the pure name and path helpers
 * with tables of inputs, then the functions that touch the disk. The disk tests share a fixture
 * that gives each test its own temporary project, and many use a second temporary folder as the
 * place pictures come from. They check the answers and also the files: which names appear, what
 * bytes they hold, and that refused input leaves nothing behind.
 */
#include "core/images/image_import.h"

#include <gtest/gtest.h>

#include "core/images/image_optimizer.h"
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

TEST(ImageNames, SplitImageNameTable) {
  struct Case {
    std::string_view name, stem, extension;
  };
  // The last two rows put an invalid byte in one part at a time: a bad stem falls back to "image",
  // while a bad extension is dropped and the stem kept.
  const Case cases[] = {
      {"photo.png", "photo", "png"},
      {"a..b.png", "a..b", "png"},
      {"archive.tar.gz", "archive.tar", "gz"},
      {".hidden", ".hidden", ""},
      {"README", "README", ""},
      {"photo.", "photo", ""},
      {"", "image", ""},
      {"\xFF.png", "image", "png"},
      {"a.\xFF", "a", ""},
  };
  for (const Case& c : cases) {
    ImageName name = split_image_name(c.name);
    EXPECT_EQ(name.stem, c.stem) << c.name;
    // The input is printed with a failure because the loop would not otherwise tell which row
    // broke.
    EXPECT_EQ(name.extension, c.extension) << c.name;
  }
}

TEST(ImageNames, LastPathComponentTable) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> last;
  };
  // The backslash row shows that only "/" separates here: "a\\b.png" is a single name.
  const Case cases[] = {
      {"photo.png", "photo.png"},   {"dir/photo.png", "photo.png"}, {"dir/photo.png/", "photo.png"},
      {"dir/./", "dir"},            {"a\\b.png", "a\\b.png"},       {"", std::nullopt},
      {"/", std::nullopt},          {".", std::nullopt},            {"dir/..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(last_path_component(c.path), c.last) << c.path;
}

TEST(ImageNames, AltTextTable) {
  struct Case {
    std::string_view stem, alt;
  };
  // The rows cover each kind of separator, the one-to-many upper cases, a one-to-one mapping
  // outside ASCII and a byte that is not UTF-8. The non-ASCII rows need the C.UTF-8 locale,
  // without which "élan" would stay lower case.
  const Case cases[] = {
      {"my-summer_photo", "My Summer Photo"},
      {"hero", "Hero"},
      {"IMG_0042", "IMG 0042"},
      {"--", "--"},  // no pieces: unchanged
      {"", ""},
      {"  a  b ", "A B"},
      {"élan vital", "Élan Vital"},
      {"straße", "Straße"},             // only the first character changes
      {"ßig", "SSig"},                  // one character upper-cases to two
      {"ﬁsh", "FIsh"},
      {"ǆungla", "Ǆungla"},
      {"a\xE2\x80\x83" "b", "A B"},     // em space separates
      {"\xFF" "x-y", "\xFF" "x Y"},     // a stray byte is kept as it is
  };
  for (const Case& c : cases) EXPECT_EQ(alt_text_from_file_stem(c.stem), c.alt) << c.stem;
}

TEST(ImageNames, FrontmatterUrlTable) {
  struct Case {
    std::string_view path, url;
  };
  // "public" and "publicity" guard the prefix test: only a whole leading "public/" is removed, and
  // only after leading slashes are gone.
  const Case cases[] = {
      {"public/images/a.webp", "/images/a.webp"},
      {"src/assets/a.png", "/src/assets/a.png"},
      {"public", "/public"},
      {"//public/x", "/x"},
      {"publicity/a.png", "/publicity/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(frontmatter_url_for_rel_path(c.path), c.url) << c.path;
}

TEST(ImageNames, RelativePathFromTable) {
  struct Case {
    const char* folder;
    const char* target;
    // Compared as an optional, so a row can expect that there is no answer.
    std::optional<fs::path> relative;
  };
  // The first two rows are the shapes that save_markdown_image produces, with an entry one and two
  // folders below src/content.
  const Case cases[] = {
      {"/p/src/content/blog", "/p/src/images/blog/post/a.png", "../../images/blog/post/a.png"},
      {"/p/src/content/docs/guides", "/p/src/images/docs/intro/a.png",
       "../../../images/docs/intro/a.png"},
      {"/p/a", "/p/a/b/c.png", "b/c.png"},
      {"/x/y", "/z/w.png", "../../z/w.png"},
      {"/", "/a.png", "a.png"},
      {"/p/a/b", "/p/ab/c.png", "../../ab/c.png"},  // components, not text prefixes
      {"/p/x/../y", "/q/a.png", std::nullopt},      // cannot climb out of an unknown folder
      {"rel/dir", "/abs/a.png", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_path_from(c.folder, c.target), c.relative) << c.folder << " -> " << c.target;
  }
}

// A project with an existing (empty) src/content, as every entry path needs.
class ImageImport : public ::testing::Test {
 protected:
  // Only the folder is made. The entries named in the tests, such as blog/my-post.md, do not
  // exist, so a picture can be stored for an entry that has not been saved yet.
  void SetUp() override { project.mkdir("src/content/blog"); }

  std::string root() const { return project.path().string(); }

  // A fresh project for each test, so names taken in one test do not cause numbering in another.
  TempDir project;
};

TEST_F(ImageImport, SafeSrcImagesPathTable) {
  struct Case {
    const char* collection;
    const char* slug;
    const char* file_name;
    const char* expected;  // below src/images, or the failure message
    bool ok;
  };
  // The refused rows each break one argument and leave the others valid, so the message shows
  // which check answered.
  const Case cases[] = {
      {"blog", "post", "a.png", "blog/post/a.png", true},
      {"blog", "post", "dir/a.png", "blog/post/a.png", true},
      {"blog", "post", ".hidden", "blog/post/.hidden", true},
      {"", "post", "a.png", "Invalid collection or slug.", false},
      {"blog", ".", "a.png", "Invalid collection or slug.", false},
      {"..", "post", "a.png", "Invalid collection or slug.", false},
      {"a/b", "post", "a.png", "Invalid collection or slug.", false},
      {"blog", "a\\b", "a.png", "Invalid collection or slug.", false},
      {"blog", "post", "a..b.png", "Invalid file name.", false},
      {"blog", "post", "", "Invalid file name.", false},
      {"blog", "post", "x/..", "Invalid file name.", false},
      {"blog", "post", "\xFF.png", "Invalid file name.", false},
  };
  for (const Case& c : cases) {
    Result<fs::path> result = safe_src_images_path(root(), c.collection, c.slug, c.file_name);
    ASSERT_EQ(result.ok(), c.ok) << c.collection << " " << c.slug << " " << c.file_name;
    if (c.ok) {
      // The function answers below the canonical root, so this comparison needs the temporary
      // folder's own path to be free of links.
      EXPECT_EQ(result.value(), project.path() / "src/images" / c.expected);
    } else {
      EXPECT_EQ(result.error(), c.expected);
    }
  }
  // The root has to exist even though nothing is written, because it is resolved first.
  EXPECT_EQ(safe_src_images_path((project.path() / "absent").string(), "blog", "post", "a.png").error(),
            "Invalid project root: No such file or directory (os error 2)");
}

TEST_F(ImageImport, MarkdownImagePlacementTable) {
  struct Case {
    const char* content_path;
    const char* file_name;
    const char* image_path;
    const char* fragment;
  };
  // Several rows store into src/images/blog/post, so their file names have to differ; a repeated
  // one would be numbered and miss its expected path.
  const Case cases[] = {
      {"blog/my-post.md", "Photo 1.png", "src/images/blog/my-post/Photo 1.png",
       "![Photo 1](../../images/blog/my-post/Photo 1.png)"},
      {"docs/guides/intro.mdx", "a.png", "src/images/docs/intro/a.png",
       "![a](../../../images/docs/intro/a.png)"},
      {"/blog//post.md", "b.png", "src/images/blog/post/b.png", "![b](../../images/blog/post/b.png)"},
      {" blog/post.md\n", "c.png", "src/images/blog/post/c.png", "![c](../../images/blog/post/c.png)"},
      {"blog/.draft", "d.png", "src/images/blog/.draft/d.png", "![d](../../images/blog/.draft/d.png)"},
      {"blog/post.md", "shots/e.png", "src/images/blog/post/e.png", "![e](../../images/blog/post/e.png)"},
      {"blog/post.md", "a\\b.png", "src/images/blog/post/a/b.png", "![a\\b](../../images/blog/post/a/b.png)"},
  };
  for (const Case& c : cases) {
    // The spaces before the root check that it is trimmed. The bytes name their file, so a picture
    // stored in the wrong place would show when it is read back.
    Result<SaveImageResult> saved = save_markdown_image("  " + root(), c.content_path, c.file_name,
                                                        "bytes of " + std::string(c.file_name), false);
    ASSERT_TRUE(saved.ok()) << c.content_path << ": " << saved.error();
    EXPECT_EQ(saved.value().relative_image_path, c.image_path) << c.content_path;
    EXPECT_EQ(saved.value().markdown_fragment, c.fragment) << c.content_path;
  }
  // The backslash is only rewritten in the answer; on disk it is part of the name.
  EXPECT_EQ(read_text(project.path() / "src/images/blog/post/a\\b.png"), "bytes of a\\b.png");
  EXPECT_EQ(read_text(project.path() / "src/images/blog/my-post/Photo 1.png"), "bytes of Photo 1.png");
}

TEST_F(ImageImport, MarkdownImageRefusalsWriteNothing) {
  struct Case {
    const char* content_path;
    const char* file_name;
    const char* message;
  };
  // The last two messages come from the check of the entry's path, which runs before the picture's
  // name is looked at; the rows before them fail on the piece count or the name.
  const Case cases[] = {
      {"blog", "a.png", "Invalid content path."},
      {"/blog/", "a.png", "Invalid content path."},
      {"blog/post.md", "a..b.png", "Invalid file name."},
      {"blog/post.md", "", "Invalid file name."},
      {"blog/post.md", "dir/..", "Invalid file name."},
      {"blog/post.md", "\xFF.png", "Invalid file name."},
      {"../post.md", "a.png", "Invalid path"},
      {"", "a.png", "Empty path"},
  };
  for (const Case& c : cases) {
    Result<SaveImageResult> saved = save_markdown_image(root(), c.content_path, c.file_name, "x", false);
    ASSERT_FALSE(saved.ok()) << c.content_path << " " << c.file_name;
    EXPECT_EQ(saved.error(), c.message) << c.content_path << " " << c.file_name;
  }
  // Even the parent folder must be absent: the refusals have to come before create_missing_folders
  // runs.
  EXPECT_FALSE(fs::exists(project.path() / "src/images"));
}

TEST_F(ImageImport, RepeatedNamesAreNumbered) {
  struct Case {
    const char* file_name;
    std::vector<std::string> stored;
  };
  // The three rows are a name with an extension, one without, and one with a trailing dot, which
  // survives only in the unnumbered name.
  const Case cases[] = {
      {"photo.png", {"photo.png", "photo-1.png", "photo-2.png"}},
      {"README", {"README", "README-1"}},
      {"photo.", {"photo.", "photo-1"}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.stored.size(); ++i) {
      // Different bytes for each copy, so that reading one back proves it is the new file and not
      // an earlier one.
      std::string bytes = "copy " + std::to_string(i);
      Result<SaveImageResult> saved = save_markdown_image(root(), "blog/post.md", c.file_name, bytes, false);
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_EQ(saved.value().relative_image_path, "src/images/blog/post/" + c.stored[i]);
      EXPECT_EQ(read_text(project.path() / saved.value().relative_image_path), bytes);
    }
  }
}

TEST_F(ImageImport, AnythingAtANameCountsAsTaken) {
  // A folder occupies the first candidate.
  fs::create_directories(project.path() / "src/images/blog/post/photo.png");
  // A link to a missing target occupies the second. A plain existence test that follows links
  // would call this name free.
  fs::create_symlink(project.path() / "absent", project.path() / "src/images/blog/post/photo-1.png");
  Result<SaveImageResult> saved = save_markdown_image(root(), "blog/post.md", "photo.png", "x", false);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // Candidates 0 and 1 are taken, so the file lands at number 2.
  EXPECT_EQ(saved.value().relative_image_path, "src/images/blog/post/photo-2.png");
  // Had the write gone through the link, this file would now exist.
  EXPECT_FALSE(fs::exists(project.path() / "absent"));
}

TEST_F(ImageImport, OptimisedImagesAreStoredAsWebp) {
  // Stops here, rather than below, when the optimiser itself cannot convert the picture.
  Result<OptimizedImage> direct = optimize_image_bytes(kTinyPng, "png");
  ASSERT_TRUE(direct.ok()) << direct.error();
  Result<SaveImageResult> saved = save_markdown_image(root(), "blog/my-post.md", "Photo 1.png",
                                                      kTinyPng, true);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The new extension shows in both the path and the link, while the label keeps the stem.
  EXPECT_EQ(saved.value().relative_image_path, "src/images/blog/my-post/Photo 1.webp");
  EXPECT_EQ(saved.value().markdown_fragment, "![Photo 1](../../images/blog/my-post/Photo 1.webp)");
  std::string stored = read_text(project.path() / "src/images/blog/my-post/Photo 1.webp");
  // A WebP file starts with "RIFF", then four bytes of size, then "WEBP" at offset 8.
  EXPECT_EQ(stored.substr(0, 4), "RIFF");
  EXPECT_EQ(stored.substr(8, 4), "WEBP");
}

TEST_F(ImageImport, BytesTheOptimiserRefusesAreStoredUnchanged) {
  struct Case {
    const char* file_name;
    std::string_view bytes;
    const char* stored;
  };
  // Two rows hold a real PNG under a name without a usable extension, which shows that the
  // optimiser goes by the extension it is given and not by the bytes alone.
  const Case cases[] = {
      {"notes.png", "not an image", "notes.png"},
      {"tiny.jfif", kTinyPng, "tiny.jfif"},
      {"tiny", kTinyPng, "tiny"},
      {"anim.GIF", "GIF89a", "anim.GIF"},
  };
  for (const Case& c : cases) {
    // Optimisation is asked for in each row, so success here means that the failure was absorbed
    // and the received bytes were stored under the received name.
    Result<SaveImageResult> saved = save_markdown_image(root(), "blog/post.md", c.file_name, c.bytes, true);
    ASSERT_TRUE(saved.ok()) << c.file_name << ": " << saved.error();
    EXPECT_EQ(saved.value().relative_image_path, std::string("src/images/blog/post/") + c.stored);
    EXPECT_EQ(read_text(project.path() / saved.value().relative_image_path), c.bytes) << c.file_name;
  }
}

TEST_F(ImageImport, FrontmatterTargetDirTable) {
  TempDir outside;
  // The source lies outside the project, as a picture chosen by the user may.
  fs::path source = outside.write("my-summer_photo.png", "png bytes");
  struct Case {
    const char* target_dir;
    const char* expected;  // the relative path written, or the failure message
    bool ok;
  };
  // Spaces around the text and leading slashes or backslashes are forgiven; what remains must be
  // plain. The last two rows have nothing left after that, which gets its own message.
  const Case cases[] = {
      {"public/images", "public/images/my-summer_photo.png", true},
      {" \\\\src/assets ", "src/assets/my-summer_photo.png", true},
      {"/public/images/", "Invalid target directory.", false},
      {"public//images", "Invalid target directory.", false},
      {"public/../x", "Invalid target directory.", false},
      {"x..y", "Invalid target directory.", false},
      {"./public", "Invalid target directory.", false},
      {"public/.", "Invalid target directory.", false},
      {"a\\b", "Invalid target directory.", false},
      {"/\\/x", "Invalid target directory.", false},
      {"  ", "Target directory is required.", false},
      {"//\\\\", "Target directory is required.", false},
  };
  for (const Case& c : cases) {
    Result<SaveFrontmatterImageResult> saved =
        save_frontmatter_image(root(), c.target_dir, source.string(), false);
    ASSERT_EQ(saved.ok(), c.ok) << c.target_dir << ": " << saved.error();
    if (c.ok) {
      EXPECT_EQ(saved.value().relative_path, c.expected);
      // Reading from the expected path, not the answered one, checks that the file is really
      // there.
      EXPECT_EQ(read_text(project.path() / c.expected), "png bytes");
    } else {
      EXPECT_EQ(saved.error(), c.expected) << c.target_dir;
    }
  }
  EXPECT_FALSE(fs::exists(project.path() / "public/x"));
  EXPECT_FALSE(fs::exists(project.path() / "a\\b"));
}

TEST_F(ImageImport, FrontmatterImageAnswer) {
  TempDir outside;
  fs::path source = outside.write("IMG_0042.png", "first");
  // The root, the target folder and the source each carry extra characters that have to be
  // stripped: spaces, a leading slash and a line break.
  Result<SaveFrontmatterImageResult> first =
      save_frontmatter_image(" " + root() + " ", "/public/images", " " + source.string() + "\n", false);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value().url, "/images/IMG_0042.png");
  EXPECT_EQ(first.value().alt, "IMG 0042");
  EXPECT_EQ(first.value().relative_path, "public/images/IMG_0042.png");

  // The same source file gets new bytes, so the copies made before and after can be told apart.
  outside.write("IMG_0042.png", "second");
  Result<SaveFrontmatterImageResult> second =
      save_frontmatter_image(root(), "src/assets", source.string(), false);
  ASSERT_TRUE(second.ok()) << second.error();
  // Outside public/ the whole path stays in the URL. The name is not numbered either, since it is
  // free in this folder.
  EXPECT_EQ(second.value().url, "/src/assets/IMG_0042.png");

  Result<SaveFrontmatterImageResult> third =
      save_frontmatter_image(root(), "public/images", source.string(), false);
  ASSERT_TRUE(third.ok()) << third.error();
  // Back in the first folder the name is taken, so the copy gets a number.
  EXPECT_EQ(third.value().relative_path, "public/images/IMG_0042-1.png");
  // The first copy still has its original bytes, so the later save did not overwrite it.
  EXPECT_EQ(read_text(project.path() / "public/images/IMG_0042.png"), "first");
  EXPECT_EQ(read_text(project.path() / "public/images/IMG_0042-1.png"), "second");
}

TEST_F(ImageImport, FrontmatterSourceNames) {
  TempDir outside;
  outside.write("a..b.png", "dots");
  outside.write("real-name.webp", "linked");
  // The link's own name has no extension, so an answer built from it could not match the expected
  // path.
  fs::create_symlink(outside.path() / "real-name.webp", outside.path() / "shortcut");
  struct Case {
    const char* source;
    const char* relative_path;
    const char* alt;
  };
  // The first row is a name that save_markdown_image refuses; here it is accepted, and its dots
  // are kept in the alt text because they do not separate pieces.
  const Case cases[] = {
      {"a..b.png", "public/a..b.png", "A..b"},
      {"shortcut", "public/real-name.webp", "Real Name"},  // a link brings its target's name
  };
  for (const Case& c : cases) {
    Result<SaveFrontmatterImageResult> saved =
        save_frontmatter_image(root(), "public", (outside.path() / c.source).string(), false);
    ASSERT_TRUE(saved.ok()) << c.source << ": " << saved.error();
    EXPECT_EQ(saved.value().relative_path, c.relative_path);
    EXPECT_EQ(saved.value().alt, c.alt);
  }
}

TEST_F(ImageImport, FrontmatterRefusals) {
  TempDir outside;
  fs::path source = outside.write("a.png", "x");
  struct Case {
    // Owned strings, because the rows are built from temporary paths that are gone once the table
    // is made.
    std::string root, target_dir, source, message;
  };
  // The blank source trims to an empty path, which the system reports as missing. The third row is
  // a folder: it resolves, but is not a regular file.
  const Case cases[] = {
      {root(), "public", (outside.path() / "absent.png").string(),
       "Could not read source file: No such file or directory (os error 2)"},
      {root(), "public", "  ", "Could not read source file: No such file or directory (os error 2)"},
      {root(), "public", outside.path().string(), "Source file not found."},
      {(project.path() / "absent").string(), "public", source.string(),
       "Invalid project root: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    Result<SaveFrontmatterImageResult> saved = save_frontmatter_image(c.root, c.target_dir, c.source, false);
    ASSERT_FALSE(saved.ok()) << c.source;
    EXPECT_EQ(saved.error(), c.message) << c.source;
  }
  // The target folder is created only after the source has been read, so none of these failures
  // leaves it behind.
  EXPECT_FALSE(fs::exists(project.path() / "public"));
}

TEST_F(ImageImport, FrontmatterImageOptimised) {
  TempDir outside;
  fs::path png = outside.write("hero.png", kTinyPng);
  // Has the extension of a picture but not its content, so the optimiser fails on the bytes.
  fs::path text = outside.write("notes.png", "not an image");
  Result<SaveFrontmatterImageResult> optimised = save_frontmatter_image(root(), "public", png.string(), true);
  ASSERT_TRUE(optimised.ok()) << optimised.error();
  // The URL is made from the name as stored, so it carries the new extension.
  EXPECT_EQ(optimised.value().url, "/hero.webp");
  EXPECT_EQ(optimised.value().alt, "Hero");
  Result<SaveFrontmatterImageResult> kept = save_frontmatter_image(root(), "public", text.string(), true);
  ASSERT_TRUE(kept.ok()) << kept.error();
  // The save succeeds without optimisation, and the name keeps its png extension.
  EXPECT_EQ(kept.value().relative_path, "public/notes.png");
  EXPECT_EQ(read_text(project.path() / "public/notes.png"), "not an image");
}

}  // namespace
}  // namespace tessaline
