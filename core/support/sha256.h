// SHA-256 digests as the stores name things by them.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// The SHA-256 digest of the bytes, as 64 lowercase hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

}  // namespace tessaline
