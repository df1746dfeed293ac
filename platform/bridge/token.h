// The bridge's access token: new per process, compared in constant time.
#pragma once

#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// 32 random bytes from the kernel as 64 lowercase hexadecimal characters.
Result<std::string> generate_token();

// Exact, case-sensitive comparison whose time does not depend on where the texts differ.
bool tokens_equal(std::string_view expected, std::string_view given);

}  // namespace tessaline
