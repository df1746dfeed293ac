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

// The program sets these from its build (app/version.h).
struct UpdateConfig {
  std::string manifest_url;
  std::string public_key_base64;  // base64 of the minisign public key file
  std::string current_version;
  std::string platform = current_platform_key();
};

struct UpdateInfo {
  std::string version, notes, date, url;
  std::string signature;  // the .minisig text
};

// The newer version on offer, or nothing when the manifest's version is not newer. A newer
// version without a download for config.platform is an error. The manifest is fetched with a
// 15 s time-out, at most 1 MiB: {"version", "notes", "pub_date", "platforms":
// {"linux-x86_64": {"url", "signature"}}}.
Result<std::optional<UpdateInfo>> check_for_update(const UpdateConfig& config);

// Checks again, downloads the artifact (reporting progress), verifies its signature against the
// configured key and only then replaces target in one step: a temporary file in the same folder
// with target's permission bits (at least u+x), flushed, renamed over target, the folder
// flushed (best effort). The download may take 300 s. Nothing unverified is ever written to
// disk, every failure leaves target as it was, and without a configured key every update is
// refused. target itself is replaced, so pass the real file, not a link to it; the program
// holds its interface, so that one file is the whole application.
//
// The signature must name the version the manifest offers, so an older build, once validly
// signed, cannot be offered as newer: its trusted comment begins with "version:<version>",
// ended by a space, a tab or the comment's end, e.g.
//   minisign -S -m tessaline -t "version:3.8.0 file:tessaline-linux-x86_64"
// Another version there, or none, refuses the update ("The update signature is for version
// 3.6.0, not 3.8.0.", "The update signature does not name its version.").
Status download_and_install(
    const UpdateConfig& config, const std::filesystem::path& target,
    const std::function<void(int64_t downloaded, std::optional<int64_t> total)>& progress);

}  // namespace tessaline
