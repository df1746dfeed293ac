/*
 * Checks what parse_content_config makes of configuration texts, passed in as strings with no file
 * on disk. Each result is flattened into one line by summary_of, which joins the summaries of the
 * collections or turns a failure into an "error: " text, so a single string comparison covers
 * names, loaders, arguments, order and failure. The first test runs a table of small
 * configurations through that path. The second gives it texts beyond the size and nesting limits,
 * then texts that stop in the middle of a string, comment or expression.
 */
#include "core/project/content_config.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

// One collection as "name kind loader base pattern", kind g(lob), o(ther) or u(nreadable).
std::string summary(const DeclaredCollection& c) {
  const char kind = c.loader == CollectionLoader::kGlob ? 'g' : c.loader == CollectionLoader::kOther ? 'o' : 'u';
  // An empty field still leaves its separating space, and the expected texts must carry those
  // blanks: a collection read by file() gives "a o file  " with two at the end, one without a
  // loader name gives "e u   " with three.
  return c.name + " " + kind + " " + c.loader_name + " " + c.base + " " + c.pattern;
}

std::string summary_of(std::string_view text) {
  Result<std::vector<DeclaredCollection>> parsed = parse_content_config(text);
  // The prefix keeps a refused text apart from one that declares nothing, which comes out as an
  // empty string.
  if (!parsed.ok()) return "error: " + parsed.error();
  std::string all;
  for (const DeclaredCollection& c : parsed.value()) all += (all.empty() ? "" : "; ") + summary(c);
  return all;
}

struct ConfigCase {
  const char* what;
  const char* text;
  const char* expected;
};

TEST(ContentConfig, ReadsCollectionsAsSitesDeclareThem) {
  // One argument that is no plain string makes the whole collection unreadable: with base './c' +
  // suffix and pattern '*.md', loader_name stays "glob" but base and pattern are both left empty.
  // A loader given as a bare name instead of a call has no loader_name either. The name is the key
  // in the export, not the constant's, so `'articles': blog` is expected as articles.
  const ConfigCase cases[] = {
      {"a blog theme's post collection",
       R"(import { glob } from 'astro/loaders';
          const post = defineCollection({
            loader: glob({ base: "./content/posts", pattern: "**/*.{md,mdx}" }),
            schema: ({ image }) => z.object({ title: z.string(), cover: image() }),
          });
          export const collections = { post };)",
       "post g glob ./content/posts **/*.{md,mdx}"},
      {"quotes of every kind, pattern first, renamed in the export",
       "const blog = defineCollection({ loader: glob({ pattern: `*.md`, base: 'src/data/blog' }) });\n"
       "export const collections = { 'articles': blog };",
       "articles g glob src/data/blog *.md"},
      {"declared inside the export",
       "export const collections = { docs: defineCollection({ loader: glob({ base: './d', pattern: '**/*.md' }) }) };",
       "docs g glob ./d **/*.md"},
      {"a file() loader and an inline object loader are other loaders",
       "const a = defineCollection({ loader: file('data/a.json') });\n"
       "const b = defineCollection({ loader: { name: 'x', load: async () => {} } });\n"
       "export const collections = { a, b };",
       "a o file  ; b o object  "},
      {"computed arguments are not read",
       "const base = './x';\n"
       "const a = defineCollection({ loader: glob({ base, pattern: '*.md' }) });\n"
       "const b = defineCollection({ loader: glob({ base: `./${dir}`, pattern: '*.md' }) });\n"
       "const c = defineCollection({ loader: glob({ base: './c' + suffix, pattern: '*.md' }) });\n"
       "const d = defineCollection({ loader: glob({ base: './d', pattern: ['*.md', '!x.md'] }) });\n"
       "const e = defineCollection({ loader: someLoader });\n"
       "export const collections = { a, b, c, d, e };",
       "a u glob  ; b u glob  ; c u glob  ; d u glob  ; e u   "},
      {"a legacy collection without a loader, and one from elsewhere",
       "import { other } from './other';\n"
       "const blog = defineCollection({ type: 'content', schema: z.object({}) });\n"
       "export const collections = { blog, other };",
       "blog u   ; other u   "},
      {"comments and strings that look like code are not code",
       "// const fake = defineCollection({ loader: glob({ base: './no', pattern: '*' }) });\n"
       "/* export const collections = { fake }; */\n"
       "const note = 'collections = { fake }';\n"
       "const real = defineCollection({ loader: glob({ base: './yes', pattern: '*.md' }), "
       "schema: z.object({ slug: z.string().regex(/^[a-z'\"]+$/) }) });\n"
       "export const collections = { real };",
       "real g glob ./yes *.md"},
      {"escaped quotes are read, other escapes are not",
       R"(const a = defineCollection({ loader: glob({ base: 'it\'s', pattern: '*.md' }) });
          const b = defineCollection({ loader: glob({ base: '\u002e/b', pattern: '*.md' }) });
          export const collections = { a, b };)",
       "a g glob it's *.md; b u glob  "},
      {"a base that leaves the project is still only text here",
       "const a = defineCollection({ loader: glob({ base: '../..', pattern: '**/*' }) });\n"
       "const b = defineCollection({ loader: glob({ base: '/etc', pattern: '*' }) });\n"
       "export const collections = { a, b };",
       "a g glob ../.. **/*; b g glob /etc *"},
      {"no export, no collections", "const a = defineCollection({ loader: glob({ base: './a', pattern: '*' }) });", ""},
      {"unbalanced text ends quietly", "export const collections = { a: defineCollection({ loader: glob({ base: './a'", ""},
      {"empty", "", ""},
  };
  // A mismatch prints the case's description and the loop goes on, so one run shows each failing
  // case.
  for (const ConfigCase& c : cases) EXPECT_EQ(summary_of(c.text), c.expected) << c.what;
}

TEST(ContentConfig, RefusesHugeOrDeeplyNestedText) {
  // One byte over the limit, and nothing but blanks, so only the size can be the reason for the
  // refusal.
  EXPECT_EQ(summary_of(std::string(kMostContentConfigBytes + 1, ' ')),
            "error: The content configuration is too large to read.");
  // 100000 brackets stay below the 262144 bytes allowed, so the size check passes them and the
  // nesting limit of 200 has to answer.
  EXPECT_EQ(summary_of(std::string(100000, '(')), "error: The content configuration is nested too deeply to read.");
  std::string templates;
  // Each round opens a template and an expression inside it, which shows that nested templates
  // count towards the depth as brackets do.
  for (int i = 0; i < 5000; ++i) templates += "`${";
  EXPECT_EQ(summary_of(templates), "error: The content configuration is nested too deeply to read.");
  // Unclosed strings, comments and expressions end with the text.
  for (const char* text : {"'", "\"", "`", "`${", "/*", "/[", "x = /"}) {
    // An empty summary means success with no collections; a failure would read "error: ..."
    // instead.
    EXPECT_EQ(summary_of(text), "") << text;
  }
}

}  // namespace
}  // namespace tessaline
