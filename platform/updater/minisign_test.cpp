/*
 * Signs small texts with throwaway key pairs and checks which inputs verify_minisign accepts and
 * with what message it refuses the others. A refusal case starts from good data, signature and key
 * and spoils one of them, by signing differently or by swapping a line through with_line, so the
 * expected message points at a single check. The strict base64 decoder is tested by itself at the
 * end.
 */
#include "platform/updater/minisign.h"

#include <gtest/gtest.h>

#include "platform/updater/minisign_test_signer.h"

namespace tessaline {
namespace {

using testing::encode_base64;
using testing::make_minisign_key_pair;
using testing::minisign_public_key_base64;
using testing::minisign_signature_text;
using testing::MinisignKeyPair;

// The signature text with its line `index` (0 to 3) replaced.
std::string with_line(const std::string& text, int index, const std::string& line) {
  // Copies text line by line with line in place of the one at index; an index past the last line
  // changes nothing. text must end with a newline, as minisign_signature_text makes it: without
  // one, find gives npos, npos + 1 wraps to 0 and the loop starts over.
  std::string out;
  size_t start = 0;
  for (int i = 0; start < text.size(); ++i) {
    size_t end = text.find('\n', start);
    out += (i == index ? line : text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

TEST(Minisign, GoodSignaturePasses) {
  MinisignKeyPair pair = make_minisign_key_pair();
  std::string data = "the new program\n";
  std::string signature = minisign_signature_text(pair, data, "version:3.8.0\tfile:tessaline");
  Result<std::string> checked = verify_minisign(data, signature, minisign_public_key_base64(pair));
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_EQ(checked.value(), "version:3.8.0\tfile:tessaline") << "the trusted comment, as signed";
  // Empty data has a BLAKE2b-512 hash too, so a signature over it must pass.
  EXPECT_TRUE(verify_minisign("", minisign_signature_text(pair, ""), minisign_public_key_base64(pair)).ok());
}

TEST(Minisign, Refusals) {
  MinisignKeyPair pair = make_minisign_key_pair();
  MinisignKeyPair other = make_minisign_key_pair();
  MinisignKeyPair same_id = make_minisign_key_pair();
  // With the same id the key id comparison passes, so the case below reaches the Ed25519 check and
  // fails there.
  same_id.key_id = pair.key_id;
  const std::string data = "the new program\n";
  const std::string good = minisign_signature_text(pair, data);
  const std::string key = minisign_public_key_base64(pair);
  std::string changed = data;
  // Turns the space at index 3 (0x20) into '!' (0x21) and leaves the length alone.
  changed[3] ^= 1;

  struct Case {
    const char* name;
    std::string data, signature, key, message;
  } cases[] = {
      {"changed data byte", changed, good, key, "The update signature does not match."},
      {"another key", data, minisign_signature_text(other, data), key,
       "The update was signed with another key."},
      {"another key under the same id", data, minisign_signature_text(same_id, data), key,
       "The update signature does not match."},
      {"changed trusted comment", data, with_line(good, 2, "trusted comment: timestamp:1765800001"), key,
       "The trusted comment of the update signature does not match."},
      {"legacy algorithm", data, minisign_signature_text(pair, data, "timestamp:1", "Ed"), key,
       "The update signature uses the legacy format, which is not accepted."},
      {"unknown algorithm", data, minisign_signature_text(pair, data, "timestamp:1", "EX"), key,
       "The update signature is damaged."},
      {"garbage base64", data, with_line(good, 1, "not*base64!"), key, "The update signature is damaged."},
      {"short signature line", data, with_line(good, 1, encode_base64("ED12345678")), key,
       "The update signature is damaged."},
      {"missing global signature", data, good.substr(0, good.rfind('\n', good.size() - 2) + 1), key,
       "The update signature is damaged."},
      {"no trusted comment prefix", data, with_line(good, 2, "timestamp:1765800000"), key,
       "The update signature is damaged."},
      {"empty signature", data, "", key, "The update signature is damaged."},
      {"garbage key", data, good, "%%%", "The update signing key is not valid."},
      {"key without comment line", data, good, encode_base64("Ed" + pair.key_id + pair.public_key),
       "The update signing key is not valid."},
      {"empty key", data, good, "", "The update signing key is not valid."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verify_minisign(c.data, c.signature, c.key).error(), c.message) << c.name;
  }
}

TEST(Minisign, DecodeBase64IsStrict) {
  EXPECT_EQ(decode_base64("aGk="), "hi");
  EXPECT_EQ(decode_base64(""), "");
  // In order: padding left off, a trailing newline, a space inside, text after the padding, and
  // the URL-safe characters - and _ with the length otherwise right.
  for (const char* bad : {"aGk", "aGk=\n", "a Gk=", "aGk=aGk=", "a-_="}) {
    EXPECT_EQ(decode_base64(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tessaline
