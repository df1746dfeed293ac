// A start or a sync refused because the project's dependencies are not installed: the
// interface then offers to install them.
#pragma once

#include <string_view>

namespace tessaline {

// Begins the message of such a failure.
constexpr std::string_view kNeedsInstallPrefix = "TESSALINE_PREVIEW_NEEDS_INSTALL:";
// Its kind on the wire, beside the message.
constexpr std::string_view kNeedsInstallKind = "needs_install";

// Why a preview operation failed, as far as the interface acts on it.
struct PreviewFailure {
  bool needs_install = false;
};

}  // namespace tessaline
