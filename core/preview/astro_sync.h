// Runs a site's own `astro sync`, which rewrites its collections' JSON Schemas
// (.astro/collections/*.schema.json) from its content configuration.
//
// The program is located through the rooted walk: npm makes it a link, which may lead anywhere
// inside the project but not outside it, so only the site's own copy runs. It runs in a process
// group of its own (a time-out ends what it started too) and holds the main loop while it
// runs (about 5 s for the demo site), as npm install does.
#pragma once

#include <string_view>

#include "core/preview/needs_install.h"
#include "core/support/result.h"

namespace tessaline {

// A site's configuration is its own code: one that never ends is stopped after this long.
constexpr int kAstroSyncTimeLimitMs = 180 * 1000;

// Runs node_modules/.bin/astro sync in project_root. Without installed packages the message
// starts with the preview's needs-install mark and *failure (when given) says so, so the
// interface offers to install them; a failed sync answers "astro sync failed:" and its output,
// capped like npm's.
Status astro_sync(std::string_view project_root, PreviewFailure* failure = nullptr);

}  // namespace tessaline
