// The update client: asks the manifest for a newer version, then downloads it, checks its
// signature and replaces the program file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/support/result.h"
#include "platform/updater/update_manifest.h"

namespace tessaline {

struct UpdateConfig {
  std::string manifest_url;       // kUpdateManifestUrl by default
  std::string public_key_base64;  // kUpdatePublicKey: base64 of the minisign public key file
  std::string current_version;    // kVersion
  std::string platform = current_platform_key();
};

struct UpdateInfo {
  std::string version, notes, date, url;
  std::string signature;  // the .minisig text
};

// This build's manifest address, signing key and version.
UpdateConfig default_update_config();

// The newer version on offer, or nothing when the manifest's version is not newer. A newer
// version without a download for config.platform is an error.
Result<std::optional<UpdateInfo>> check_for_update(const UpdateConfig& config);

// Checks again, downloads the artifact (reporting progress), verifies its signature against the
// configured key and only then replaces target in one step: a temporary file in the same folder
// with target's permission bits (at least u+x), flushed, renamed over target. Nothing unverified
// is ever written to disk. target itself is replaced, so pass the real file, not a link to it;
// the program holds its interface, so that one file is the whole application.
//
// The signature must name the version the manifest offers, so an older build, once validly
// signed, cannot be offered as newer: its trusted comment begins with "version:<version>",
// ended by a space, a tab or the comment's end, e.g.
//   minisign -S -m tessaline -t "version:3.8.0 file:tessaline-linux-x86_64"
// Another version there, or none, refuses the update.
Status download_and_install(
    const UpdateConfig& config, const std::filesystem::path& target,
    const std::function<void(int64_t downloaded, std::optional<int64_t> total)>& progress);

}  // namespace tessaline
