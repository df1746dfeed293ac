// Checks minisign signatures: prehashed Ed25519 ("ED") over the BLAKE2b-512 hash of the data,
// plus the global signature that binds the trusted comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// Verifies data against signature_text, the text of a .minisig file (four lines, already
// decoded from any transport encoding), with public_key_base64, the base64 of a minisign public
// key file's text (two lines, the second the base64 of "Ed", an 8-byte key id and the 32-byte
// Ed25519 key). Refuses the legacy "Ed" signature algorithm, another key id, a signature that
// does not match the data and a trusted comment that does not match the global signature.
// Answers the trusted comment (without "trusted comment: "): once verified, it is the signer's
// own text.
Result<std::string> verify_minisign(std::string_view data, const std::string& signature_text,
                                    const std::string& public_key_base64);

// Standard base64 with padding and nothing else in the text; nullopt when it is not that.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace tessaline
