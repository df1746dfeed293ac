/*
 * Makes the access token from kernel randomness and compares tokens without stopping at the first
 * difference.
 */
#include "platform/bridge/token.h"

#include <cerrno>
#include <sys/random.h>

#include "core/support/os_error.h"
#include "core/support/text.h"

namespace tessaline {

Result<std::string> generate_token() {
  unsigned char bytes[32];
  size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from filled until all 32 are there.
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Result<std::string>::Error("Could not make an access token: " + os_error_text(errno));
    }
    filled += static_cast<size_t>(n);
  }
  return Result<std::string>::Ok(
      hex_lowercase(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

bool tokens_equal(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Differing bits accumulate: '2' against '3' leaves 1, and later equal characters cannot clear
    // it.
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

}  // namespace tessaline
