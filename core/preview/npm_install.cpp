/*
 * Runs npm install in a checked folder and turns the outcome into a Status. The folder is resolved
 * and its package.json found before npm starts, so a refusal changes nothing in the project.
 * Failing to run npm, failing silently and failing with output each get their own message.
 */
#include "core/preview/npm_install.h"

#include <filesystem>
#include <system_error>

#include "core/preview/node_project.h"
#include "core/support/child_process.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

std::string cap_npm_report(std::string_view report) {
  // The mark comes on top of the limit: 5000 ASCII bytes become 2000 plus the three of "…".
  if (report.size() <= kNpmReportLimit) return std::string(report);
  // The cut moves back to the start of a character that byte 2000 falls inside.
  return std::string(report.substr(0, utf8_char_start(report, kNpmReportLimit))) + "…";
}

Status npm_install_dependencies(std::string_view project_root) {
  Result<fs::path> root = canonical_node_project(project_root);
  if (!root.ok()) return root.status();
  const fs::path& canonical = root.value();
  if (!regular_file_exists(canonical / "package.json")) {
    return Status::Error("No package.json in this folder.");
  }

  ProcessSpec spec{{"npm", "install"}};
  spec.working_dir = canonical.string();
  Result<ProcessOutput> run = run_process(std::move(spec));
  if (!run.ok()) {
    return Status::Error("Could not run npm (" + run.error() +
                         "). Install Node.js from nodejs.org so npm is on your PATH.");
  }
  if (run.value().succeeded()) return Status::Ok();
  // With stderr first, the cap drops ordinary output before it drops errors. Both streams are made
  // valid UTF-8 beforehand, because the cut looks for character starts.
  std::string report =
      cap_npm_report(to_valid_utf8(run.value().stderr_text) + to_valid_utf8(run.value().stdout_text));
  if (trim_whitespace(report).empty()) {
    return Status::Error(
        "npm install failed (no output). Try running npm install in a terminal inside the "
        "project folder.");
  }
  return Status::Error("npm install failed:\n" + report);
}

}  // namespace tessaline
