/*
 * Checks glob matching through its one public function, first with a table of pattern, path and
 * expected answer, then with inputs built to be costly. The table pairs matches with near misses,
 * so a rule that became too loose or too strict shows up.
 */
#include "core/project/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

struct GlobCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(GlobPattern, MatchesAsSitesWriteThem) {
  const GlobCase cases[] = {
      {"**/*.{md,mdx}", "post.md", true},
      {"**/*.{md,mdx}", "2025/deep/post.mdx", true},
      {"**/*.{md,mdx}", "2025/post.markdown", false},
      {"**/*.md", "a/b/c/d.md", true},
      {"*.md", "about.md", true},
      {"*.md", "archive/old.md", false},
      {"./*.md", "about.md", true},
      {"*.md", ".hidden.md", false},
      {"**/*.md", ".drafts/x.md", false},
      {"posts/**/index.md", "posts/index.md", true},
      {"posts/**/index.md", "posts/a/b/index.md", true},
      {"posts/**/index.md", "pages/index.md", false},
      {"?.md", "a.md", true},
      {"?.md", "ab.md", false},
      {"[!_]*.md", "_draft.md", false},
      {"[!_]*.md", "post.md", true},
      {"[^_]*.md", "_draft.md", false},
      {"[a-c]*.md", "beta.md", true},
      {"[a-c]*.md", "delta.md", false},
      {"[]]x", "]x", true},
      {"[unclosed.md", "[unclosed.md", true},
      {"{en,fr}/{a,b{1,2}}.md", "fr/b2.md", true},
      {"{en,fr}/{a,b{1,2}}.md", "de/a.md", false},
      {"a*b*c.md", "aXXbYYc.md", true},
      {"a*b*c.md", "aXXbYY.md", false},
      {"\\*.md", "*.md", true},
      {"\\*.md", "x.md", false},
      {"*", "a/b", false},
      {"**", "a/b", true},
      {"", "a.md", false},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.path), c.matches) << c.pattern << " against " << c.path;
  }
}

TEST(GlobPattern, RefusesPatternsThatWouldExplode) {
  std::string braces;
  // Twelve pairs stand for 4096 alternatives, above the limit of 256. One of them is twelve times
  // "a", the very path given, so false can only come from the limit.
  for (int i = 0; i < 12; ++i) braces += "{a,b}";
  EXPECT_FALSE(glob_matches(braces, std::string(12, 'a')));
  // A run of stars would match "a.md" if it were compared, so this false comes from the length
  // check.
  EXPECT_FALSE(glob_matches(std::string(kMostGlobPatternBytes + 1, '*'), "a.md"));
  // Many stars against a long name that almost matches stay quick.
  EXPECT_FALSE(glob_matches("*a*a*a*a*a*a*a*a*a*a*b", std::string(4000, 'a')));
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "**/";
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "d/";
  // The pattern is 124 bytes, within the length limit, and its 41 pieces meet 201 path pieces.
  EXPECT_TRUE(glob_matches(stars + "*.md", deep + "x.md"));
}

}  // namespace
}  // namespace tessaline
