// Test-only: a minisign signer built on libsodium, so tests sign with key pairs they make.
#pragma once

#include <string>
#include <string_view>

#include <sodium.h>

namespace tessaline::testing {

struct MinisignKeyPair {
  std::string key_id;      // 8 random bytes
  std::string public_key;  // 32 bytes
  std::string secret_key;  // 64 bytes
};

inline std::string encode_base64(std::string_view data) {
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::string ed25519_sign(std::string_view message, const std::string& secret_key) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secret_key.data()));
  return signature;
}

inline MinisignKeyPair make_minisign_key_pair() {
  if (sodium_init() < 0) return {};
  MinisignKeyPair pair{std::string(8, '\0'), std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
                       std::string(crypto_sign_SECRETKEYBYTES, '\0')};
  randombytes_buf(pair.key_id.data(), pair.key_id.size());
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.public_key.data()),
                      reinterpret_cast<unsigned char*>(pair.secret_key.data()));
  return pair;
}

// The base64 of the public key file's text, as the build setting holds it.
inline std::string minisign_public_key_base64(const MinisignKeyPair& pair) {
  return encode_base64("untrusted comment: minisign public key\n" +
                       encode_base64("Ed" + pair.key_id + pair.public_key) + "\n");
}

// The trusted comment a release is signed with: its version first (updater.h), then other
// fields as minisign writes them.
inline std::string release_comment(const std::string& version) {
  return "version:" + version + "\tfile:tessaline-linux-x86_64";
}

// The .minisig text. algorithm "ED" signs the BLAKE2b-512 hash, "Ed" (legacy) the data itself.
inline std::string minisign_signature_text(const MinisignKeyPair& pair, std::string_view data,
                                           const std::string& trusted_comment = "timestamp:1765800000",
                                           const std::string& algorithm = "ED") {
  std::string signed_message(data);
  if (algorithm == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    signed_message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
  }
  std::string signature = ed25519_sign(signed_message, pair.secret_key);
  std::string global = ed25519_sign(signature + trusted_comment, pair.secret_key);
  return "untrusted comment: signature from minisign secret key\n" +
         encode_base64(algorithm + pair.key_id + signature) + "\ntrusted comment: " + trusted_comment + "\n" +
         encode_base64(global) + "\n";
}

}  // namespace tessaline::testing
