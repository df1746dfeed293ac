// The update manifest: the version on offer and where each system downloads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

struct UpdateDownload {
  std::string url;
  std::string signature;  // the .minisig text, decoded from the manifest's base64
};

struct UpdateManifest {
  std::string version;
  std::string notes;                       // empty when absent
  std::string pub_date;                    // empty when absent
  std::optional<UpdateDownload> download;  // for the platform asked for; nullopt when not listed
};

// This build's platform key: "linux-x86_64" or "linux-aarch64".
std::string current_platform_key();

// Reads the manifest's JSON text. Only the entry for platform is read, so entries for other
// systems may take any shape. Failures: "The update manifest is not valid: <what>."
Result<UpdateManifest> parse_update_manifest(std::string_view text, const std::string& platform);

}  // namespace tessaline
