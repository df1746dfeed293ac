/*
 * Runs the updater against a local HTTP server and a program file in a temporary folder. The
 * fixture signs an artifact with a fresh key and serves it with a manifest offering 3.8.0 to a
 * client at 3.7.0, so a test starts from an update that would install and changes what it needs.
 * The handlers read the fixture's members at request time, so a new offer, status or
 * served_artifact takes effect from the next request. Tests that install several times put the old
 * program back before each round.
 */
#include "platform/updater/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <vector>

#include "core/support/json.h"
#include "platform/updater/minisign_test_signer.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::encode_base64;
using testing::LocalHttpServer;
using testing::make_minisign_key_pair;
using testing::minisign_public_key_base64;
using testing::minisign_signature_text;
using testing::MinisignKeyPair;
using testing::read_text;
using testing::release_comment;
using testing::TempDir;

constexpr char kPlatform[] = "linux-x86_64";
constexpr char kOldProgram[] = "old program";

// The zeroed info makes a failed stat read as mode 0. The mask 07777 keeps setuid, setgid and
// sticky, so a stray one would show in the comparison.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Lists dot files too, so a leftover temporary file named .tessaline.update- plus a suffix would
// be seen.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    // 7 and 256 share no factor, so the bytes run through all 256 values, zero included, before
    // repeating.
    for (int i = 0; i < 300000; ++i) artifact += static_cast<char>(i * 7 % 256);  // binary, several reads
    http.server.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      ++manifest_requests;
      res.status = manifest_status;
      res.set_content(manifest, "application/json");
    });
    http.server.Get("/tessaline", [this](const httplib::Request&, httplib::Response& res) {
      ++artifact_requests;
      res.status = artifact_status;
      res.set_content(served_artifact.empty() ? artifact : served_artifact, "application/octet-stream");
    });
    http.start();
    target = folder.write("bin/tessaline", kOldProgram);
    // 0750 differs from the 0755 given to a new file, so a mode that was not carried over would be
    // noticed.
    fs::permissions(target, static_cast<fs::perms>(0750));
    // Comes last, because the signature covers the filled artifact and the manifest holds the
    // server's address.
    offer("3.8.0", release_signature(key));
  }

  // The artifact's signature as a release makes it, for version.
  std::string release_signature(const MinisignKeyPair& signer, const std::string& version = "3.8.0") const {
    // Signs artifact even while served_artifact is the one being served; the changed byte case
    // relies on that difference.
    return minisign_signature_text(signer, artifact, release_comment(version));
  }

  // Rewrites the manifest with a single platform entry. The signature text is wrapped in base64,
  // which parse_download undoes; it may be one that verification will refuse.
  void offer(const std::string& version, const std::string& signature_text,
             const char* platform = kPlatform) {
    Json platforms = Json::object();
    platforms[platform] = {{"url", http.url("/tessaline")}, {"signature", encode_base64(signature_text)}};
    manifest = to_json_text({{"version", version},
                             {"notes", "Faster."},
                             {"pub_date", "2026-12-01T10:00:00Z"},
                             {"platforms", platforms}});
  }

  UpdateConfig config() const {
    return UpdateConfig{http.url("/latest.json"), minisign_public_key_base64(key), "3.7.0", kPlatform};
  }

  // Checks content, mode and folder listing: a refused update must neither alter the file nor
  // leave a temporary one beside it.
  void expect_target_untouched() const {
    EXPECT_EQ(read_text(target), kOldProgram);
    EXPECT_EQ(mode_of(target), 0750u);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"tessaline"});
  }

  TempDir folder;
  fs::path target;
  MinisignKeyPair key = make_minisign_key_pair();
  std::string artifact;
  std::string served_artifact;  // when not empty, served instead of the signed artifact
  std::string manifest;
  int manifest_status = 200;
  int artifact_status = 200;
  // Atomic because the server's handlers run on another thread than the test.
  std::atomic<int> manifest_requests = 0;
  std::atomic<int> artifact_requests = 0;
  LocalHttpServer http;  // last: stopped before the state its handlers use goes away
};

TEST_F(Updater, CheckAnswersTheOffer) {
  Result<std::optional<UpdateInfo>> offered = check_for_update(config());
  ASSERT_TRUE(offered.ok()) << offered.error();
  ASSERT_TRUE(offered.value());
  const UpdateInfo& info = *offered.value();
  EXPECT_EQ(info.version, "3.8.0");
  EXPECT_EQ(info.notes, "Faster.");
  EXPECT_EQ(info.date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(info.url, http.url("/tessaline"));
  // Signing again gives the same text, since Ed25519 signatures are deterministic; the equality
  // also shows that the manifest's base64 was removed.
  EXPECT_EQ(info.signature, release_signature(key));
}

TEST_F(Updater, GoodSignatureReplacesTheTargetKeepingItsPermissions) {
  // The last row shows the added owner execute bit: 0640 | 0100 is 0740.
  struct Case {
    unsigned mode_before, mode_after;
  } cases[] = {{0750, 0750}, {0755, 0755}, {0640, 0740}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode_before);
    folder.write("bin/tessaline", kOldProgram);
    fs::permissions(target, static_cast<fs::perms>(c.mode_before));
    std::vector<std::pair<int64_t, std::optional<int64_t>>> progress;
    Status installed = download_and_install(
        config(), target,
        [&](int64_t done, std::optional<int64_t> total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(read_text(target), artifact);
    EXPECT_EQ(mode_of(target), c.mode_after);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"tessaline"});
    int64_t size = static_cast<int64_t>(artifact.size());
    ASSERT_FALSE(progress.empty());
    // The final report has all 300000 bytes as both downloaded and total.
    EXPECT_EQ(progress.back(), std::make_pair(size, std::optional<int64_t>(size)));
  }
}

TEST_F(Updater, RefusalsLeaveTheTargetAlone) {
  MinisignKeyPair other = make_minisign_key_pair();
  std::string changed = artifact;
  // One flipped bit, same length; the signature in the manifest still covers the unchanged
  // artifact.
  changed[1000] ^= 1;
  const std::string key_text = config().public_key_base64;
  struct Case {
    const char* name;
    const MinisignKeyPair* signer;
    std::string served;  // empty: the signed artifact
    int artifact_status;
    const char* platform;
    std::string public_key;
    std::string message;
  } cases[] = {
      {"changed byte", &key, changed, 200, kPlatform, key_text, "The update signature does not match."},
      {"another key", &other, "", 200, kPlatform, key_text, "The update was signed with another key."},
      {"artifact missing", &key, "", 404, kPlatform, key_text, "The update server answered HTTP 404."},
      {"no download for this system", &key, "", 200, "linux-riscv64", key_text,
       "The update has no download for this system."},
      {"no signing key", &key, "", 200, kPlatform, "", "No update signing key is configured."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server and its state live on across the rows, so each row sets the offer, the served
    // bytes and the status anew.
    offer("3.8.0", release_signature(*c.signer), c.platform);
    served_artifact = c.served;
    artifact_status = c.artifact_status;
    UpdateConfig configured = config();
    configured.public_key_base64 = c.public_key;
    EXPECT_EQ(download_and_install(configured, target, nullptr).error(), c.message);
    expect_target_untouched();
  }
  // The missing key is noticed before anything is fetched.
  EXPECT_EQ(manifest_requests, 4);
  // The changed byte, the other key and the 404 reach the artifact; linux-riscv64 stops after the
  // manifest and the missing key before it.
  EXPECT_EQ(artifact_requests, 3);
}

// A signature holds for the version its trusted comment names, so a compromised manifest cannot
// offer an older, once validly signed build as the new one.
TEST_F(Updater, SignatureMustNameTheOfferedVersion) {
  std::string tampered = release_signature(key, "3.6.0");
  // Both texts are 13 characters long, and just the comment line changes. The global signature was
  // made over the comment naming 3.6.0, so verify_minisign refuses before the version is compared.
  tampered.replace(tampered.find("version:3.6.0"), 13, "version:3.8.0");
  // Makes a valid signature over whatever comment it is given, so a refusal of these rows comes
  // from check_signed_version.
  auto signed_with = [this](const std::string& comment) {
    return minisign_signature_text(key, artifact, comment);
  };
  struct Case {
    const char* name;
    std::string signature;
    std::string message;  // empty: installed
  } cases[] = {
      {"the offered version", release_signature(key), ""},
      {"the offered version alone", signed_with("version:3.8.0"), ""},
      {"an older version", release_signature(key, "3.6.0"),
       "The update signature is for version 3.6.0, not 3.8.0."},
      {"a longer version", signed_with("version:3.8.0.1 file:tessaline"),
       "The update signature is for version 3.8.0.1, not 3.8.0."},
      {"a prerelease of it", release_signature(key, "3.8.0-rc.1"),
       "The update signature is for version 3.8.0-rc.1, not 3.8.0."},
      {"no version", signed_with("timestamp:1765800000\tfile:tessaline"),
       "The update signature does not name its version."},
      {"the version not first", signed_with("file:tessaline\tversion:3.8.0"),
       "The update signature does not name its version."},
      {"an empty version", signed_with("version: 3.8.0"), "The update signature does not name its version."},
      {"an empty comment", signed_with(""), "The update signature does not name its version."},
      {"an older version's comment rewritten", tampered,
       "The trusted comment of the update signature does not match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("bin/tessaline", kOldProgram);
    fs::permissions(target, static_cast<fs::perms>(0750));
    offer("3.8.0", c.signature);
    Status installed = download_and_install(config(), target, nullptr);
    if (c.message.empty()) {
      EXPECT_TRUE(installed.ok()) << installed.error();
      EXPECT_EQ(read_text(target), artifact);
    } else {
      EXPECT_EQ(installed.error(), c.message);
      expect_target_untouched();
    }
  }
}

TEST_F(Updater, NothingOnOfferWhenTheVersionIsNotNewer) {
  // Equal, older, a prerelease of the current version, and text that is no version; the last
  // counts as not newer rather than as an error.
  for (const char* version : {"3.7.0", "3.6.9", "3.7.0-rc.1", "not a version"}) {
    SCOPED_TRACE(version);
    // The signature names the offered version, which leaves the version comparison as the reason
    // for refusing.
    offer(version, release_signature(key, version));
    Result<std::optional<UpdateInfo>> offered = check_for_update(config());
    ASSERT_TRUE(offered.ok()) << offered.error();
    EXPECT_FALSE(offered.value());
    EXPECT_EQ(download_and_install(config(), target, nullptr).error(), "No update is available.");
    expect_target_untouched();
  }
  // The manifest was fetched twice a round, yet the artifact was not asked for.
  EXPECT_EQ(artifact_requests, 0);
}

TEST_F(Updater, ManifestFailures) {
  manifest_status = 500;
  EXPECT_EQ(check_for_update(config()).error(), "The update server answered HTTP 500.");
  // Back to 200, or the status check in fetch would end the call before the body is parsed.
  manifest_status = 200;
  manifest = "{\"version\": \"3.8.0\"}";
  EXPECT_EQ(check_for_update(config()).error(), "The update manifest is not valid: platforms is missing.");

  UpdateConfig unreachable = config();
  {
    // The server is stopped when this block ends, so its address has no listener by the time it is
    // asked.
    LocalHttpServer gone;
    gone.start();
    unreachable.manifest_url = gone.url("/latest.json");
  }
  EXPECT_EQ(check_for_update(unreachable).error().rfind("Could not reach 127.0.0.1: ", 0), 0u);
  // An empty address is refused before a request is made.
  unreachable.manifest_url = "";
  EXPECT_EQ(check_for_update(unreachable).error(), "No update address is configured.");
}

}  // namespace
}  // namespace tessaline
