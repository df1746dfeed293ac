/*
 * Checks a minisign signature over a block of data and answers its trusted comment. The key and
 * the signature text are first split into lines and decoded into fixed-size fields; then the
 * algorithm and the key id are compared, and last come two Ed25519 checks, one over the data's
 * hash and one over the signature with its comment. Each step returns its own error at once, so
 * the comment is handed out only after both checks have passed.
 */
#include "platform/updater/minisign.h"

#include <cstring>
#include <vector>

#include <sodium.h>

namespace tessaline {
namespace {

constexpr size_t kAlgorithmBytes = 2;
constexpr size_t kKeyIdBytes = 8;
constexpr char kUntrustedPrefix[] = "untrusted comment:";
// The trailing space belongs to the prefix: the global signature is checked over the comment's
// text alone, so one extra character would make it fail.
constexpr char kTrustedPrefix[] = "trusted comment: ";

const char kBadKey[] = "The update signing key is not valid.";
const char kDamaged[] = "The update signature is damaged.";

// key_id only tells key pairs apart; the checking itself uses key.
struct PublicKey {
  std::string key_id;  // 8 bytes
  std::string key;     // Ed25519, 32 bytes
};

struct Signature {
  std::string algorithm;        // "ED" (prehashed) or "Ed" (legacy)
  std::string key_id;           // 8 bytes
  std::string signature;        // Ed25519, 64 bytes
  std::string trusted_comment;  // without its prefix
  std::string global;           // over signature + trusted_comment, 64 bytes
};

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The text's lines without line ends; trailing empty lines dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // On a last line without a line end, end is npos and substr takes all that remains.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The exact size is what lets the callers cut the result at fixed offsets without further checks.
std::optional<std::string> decode_exactly(std::string_view text, size_t size) {
  std::optional<std::string> decoded = decode_base64(text);
  if (!decoded || decoded->size() != size) return std::nullopt;
  return decoded;
}

Result<PublicKey> parse_public_key(const std::string& public_key_base64) {
  // There are two layers of base64: the outer one wraps the whole two-line key file, and the
  // file's second line is base64 again.
  std::optional<std::string> file = decode_base64(public_key_base64);
  if (!file) return Result<PublicKey>::Error(kBadKey);
  std::vector<std::string_view> lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return Result<PublicKey>::Error(kBadKey);
  // 2 + 8 + 32 = 42 bytes: algorithm, key id, key. The substr calls below cut at offsets 2 and 10.
  std::optional<std::string> raw =
      decode_exactly(lines[1], kAlgorithmBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES);
  if (!raw || raw->compare(0, kAlgorithmBytes, "Ed") != 0) return Result<PublicKey>::Error(kBadKey);
  return Result<PublicKey>::Ok(
      {raw->substr(kAlgorithmBytes, kKeyIdBytes), raw->substr(kAlgorithmBytes + kKeyIdBytes)});
}

Result<Signature> parse_signature(const std::string& signature_text) {
  std::vector<std::string_view> lines = lines_of(signature_text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature. The first is checked for its prefix and then dropped, as no signature covers it.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return Result<Signature>::Error(kDamaged);
  }
  // 2 + 8 + 64 = 74 bytes, laid out like the key, with the signature in the key's place.
  std::optional<std::string> raw =
      decode_exactly(lines[1], kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES);
  std::optional<std::string> global = decode_exactly(lines[3], crypto_sign_BYTES);
  if (!raw || !global) return Result<Signature>::Error(kDamaged);
  Signature signature;
  signature.algorithm = raw->substr(0, kAlgorithmBytes);
  signature.key_id = raw->substr(kAlgorithmBytes, kKeyIdBytes);
  signature.signature = raw->substr(kAlgorithmBytes + kKeyIdBytes);
  signature.trusted_comment = lines[2].substr(std::strlen(kTrustedPrefix));
  signature.global = std::move(*global);
  return Result<Signature>::Ok(std::move(signature));
}

bool ed25519_valid(std::string_view signature, std::string_view message, std::string_view key) {
  return crypto_sign_verify_detached(bytes(signature), bytes(message), message.size(), bytes(key)) == 0;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Room for the largest result: 8 characters give 8 / 4 * 3 + 3 = 9 bytes for at most 6 decoded.
  // The extra 3 cover a length that is not a multiple of 4.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  // No characters are given to ignore and no end pointer is passed, so a space, a line break or
  // anything left over makes the decoding fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

Result<std::string> verify_minisign(std::string_view data, const std::string& signature_text,
                                    const std::string& public_key_base64) {
  using Answer = Result<std::string>;
  // sodium_init answers 1 when the library is already set up, so only a negative result is a
  // failure, and the repeated call in decode_base64 does no harm.
  if (sodium_init() < 0) return Answer::Error("The update signature cannot be checked.");
  Result<PublicKey> key = parse_public_key(public_key_base64);
  if (!key.ok()) return key.status();
  Result<Signature> parsed = parse_signature(signature_text);
  if (!parsed.ok()) return parsed.status();
  const Signature& signature = parsed.value();

  // The legacy form signs the whole file unhashed; only the prehashed form is trusted here.
  if (signature.algorithm == "Ed") {
    return Answer::Error("The update signature uses the legacy format, which is not accepted.");
  }
  if (signature.algorithm != "ED") return Answer::Error(kDamaged);
  // The id is not proof of anything; comparing it first gives a clearer message than a failed
  // signature check would.
  if (signature.key_id != key.value().key_id) return Answer::Error("The update was signed with another key.");

  // The prehashed form signs the 64-byte unkeyed BLAKE2b hash of the data, so the length must be
  // the maximum and not the library's default of 32.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash(hash, sizeof hash, bytes(data), data.size(), nullptr, 0);
  std::string_view digest(reinterpret_cast<const char*>(hash), sizeof hash);
  if (!ed25519_valid(signature.signature, digest, key.value().key)) {
    return Answer::Error("The update signature does not match.");
  }
  // The global signature covers the signature and the trusted comment together, so neither can
  // be swapped for another signature's.
  if (!ed25519_valid(signature.global, signature.signature + signature.trusted_comment, key.value().key)) {
    return Answer::Error("The trusted comment of the update signature does not match.");
  }
  return Answer::Ok(signature.trusted_comment);
}

}  // namespace tessaline
