// Runs a site's own `astro sync`, which rewrites its collections' JSON Schemas
// (.astro/collections/*.schema.json) from its content configuration.
#pragma once

#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// A site's configuration is its own code: one that never ends is stopped after this long.
constexpr int kAstroSyncTimeLimitMs = 180 * 1000;

// Runs node_modules/.bin/astro sync in project_root. Without installed packages the message
// starts with the preview's needs-install mark, so the interface offers to install them; a
// failed sync answers its output.
Status astro_sync(std::string_view project_root);

}  // namespace tessaline
