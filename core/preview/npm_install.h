// Installing a project's dependencies with npm, for projects that were never set up.
#pragma once

#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

constexpr size_t kNpmReportLimit = 2000;  // bytes of npm's output kept in a failure message

// The report cut to its first kNpmReportLimit bytes (back to a character start) with "…"
// appended, or unchanged when it fits.
std::string cap_npm_report(std::string_view report);

// Runs npm install in project_root (already trimmed), which must hold a package.json, with
// empty input. Fails with npm's output, capped by cap_npm_report, when the install fails. It
// holds the main loop while it runs.
Status npm_install_dependencies(std::string_view project_root);

}  // namespace tessaline
