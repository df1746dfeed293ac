/*
 * Feeds literal JSON texts to parse_update_manifest and compares the fields or the error sentence.
 * No server or signature check takes part: the signature in the good manifest is base64 of plain
 * words, since the parser decodes it without verifying it.
 */
#include "platform/updater/update_manifest.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

// Fixed rather than taken from current_platform_key, so the tests give the same result on another
// architecture.
constexpr char kPlatform[] = "linux-x86_64";

TEST(UpdateManifest, ReadsTheEntryForThePlatform) {
  // The 7 under windows-x86_64 is no valid entry; parsing still succeeds because that key is not
  // looked up.
  Result<UpdateManifest> full = parse_update_manifest(R"({
    "version": "3.8.0", "notes": "Faster search.", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://example.test/tessaline", "signature": "c2lnbmF0dXJlIHRleHQ="},
      "windows-x86_64": 7
    }})",
                                                      kPlatform);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full.value().version, "3.8.0");
  EXPECT_EQ(full.value().notes, "Faster search.");
  EXPECT_EQ(full.value().pub_date, "2026-12-01T10:00:00Z");
  ASSERT_TRUE(full.value().download);
  EXPECT_EQ(full.value().download->url, "https://example.test/tessaline");
  EXPECT_EQ(full.value().download->signature, "signature text");

  Result<UpdateManifest> bare = parse_update_manifest(R"({"version": "3.8.0", "platforms": {}})", kPlatform);
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(bare.value().notes, "");
  EXPECT_EQ(bare.value().pub_date, "");
  EXPECT_FALSE(bare.value().download);
}

TEST(UpdateManifest, Refusals) {
  // what is the middle of the message, between the fixed opening and the final period. The parser
  // stops at the first fault, so a row must be good in whatever is read before it: the row for a
  // bad signature needs a filled url.
  struct Case {
    const char* text;
    const char* what;
  } cases[] = {
      {"[]", "it is not a JSON object"},
      {R"({"platforms": {}})", "version is missing"},
      {R"({"version": 38, "platforms": {}})", "version is not a string"},
      {R"({"version": "3.8.0", "notes": ["a"], "platforms": {}})", "notes is not a string"},
      {R"({"version": "3.8.0"})", "platforms is missing"},
      {R"({"version": "3.8.0", "platforms": []})", "platforms is not an object"},
      {R"({"version": "3.8.0", "platforms": {"linux-x86_64": "https://x"}})",
       "platforms.linux-x86_64 is not an object"},
      {R"({"version": "3.8.0", "platforms": {"linux-x86_64": {"signature": ""}}})",
       "platforms.linux-x86_64.url is missing"},
      {R"({"version": "3.8.0", "platforms": {"linux-x86_64": {"url": "", "signature": ""}}})",
       "platforms.linux-x86_64.url is empty"},
      {R"({"version": "3.8.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
       "platforms.linux-x86_64.signature is missing"},
      {R"({"version": "3.8.0", "platforms": {"linux-x86_64": {"url": "https://x", "signature": "%"}}})",
       "platforms.linux-x86_64.signature is not base64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_update_manifest(c.text, kPlatform).error(),
              std::string("The update manifest is not valid: ") + c.what + ".")
        << c.text;
  }
  // The parser's own words follow "parse error", so just the start is compared: rfind from
  // position 0 gives 0 only for a match at the very beginning.
  EXPECT_EQ(
      parse_update_manifest("{", kPlatform).error().rfind("The update manifest is not valid: parse error", 0),
      0u);
}

}  // namespace
}  // namespace tessaline
