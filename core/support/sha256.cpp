/*
 * Hashes the whole input in one libsodium call and hands the raw 32-byte digest to hex_lowercase
 * as a view.
 */
#include "core/support/sha256.h"

#include <sodium.h>

#include "core/support/text.h"

namespace tessaline {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex_lowercase(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace tessaline
