/*
 * Finds the astro program inside a project, runs it with the single argument "sync" and turns the
 * outcome into a status. The root is made canonical first, and both the lookup and the child's
 * working directory use that form. Each stage returns its own message, so a caller can tell a
 * missing install from a program that couldn't start, ran too long or failed.
 */
#include "core/preview/astro_sync.h"

#include <filesystem>

#include "core/preview/node_project.h"
#include "core/preview/npm_install.h"
#include "core/project/paths.h"
#include "core/support/child_process.h"
#include "core/support/rooted_dir.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr std::string_view kAstroProgram = "node_modules/.bin/astro";

// The site's own astro program, as a path below the canonical root. It may be a link (npm makes
// one) but must lead to something inside the project: only the site's own copy is run.
Result<fs::path> locate_astro(const fs::path& canonical, PreviewFailure* failure) {
  using Found = Result<fs::path>;
  Result<RootedDir> root = open_project_dir(canonical.string());
  if (!root.ok()) return Found::Error("Invalid project root: " + root.error());
  // Must be set before locate, which answers with this text when the link leaves the project.
  root.value().set_escape_message("node_modules/.bin/astro leads outside the project folder.");
  LocateFailure why;
  Result<Location> place = root.value().locate(kAstroProgram, Links::kFollowInside, &why);
  // Absence shows up in two ways: the walk stops on a system error, or it succeeds with nothing
  // found at the end. The flag is raised here and never cleared, so the caller should pass a fresh
  // PreviewFailure.
  if (why.kind == LocateFailure::kSystem || (place.ok() && !place.value().found)) {
    if (failure != nullptr) failure->needs_install = true;
    return Found::Error(std::string(kNeedsInstallPrefix) +
                        " Astro is not installed in this project (no node_modules/.bin/astro). Install "
                        "the dependencies, then refresh again.");
  }
  if (!place.ok()) return place.status();
  std::optional<struct stat> info = stat_location(place.value());
  if (!info || !S_ISREG(info->st_mode)) return Found::Error("node_modules/.bin/astro is not a program.");
  return Found::Ok(canonical / place.value().path);
}

}  // namespace

Status astro_sync(std::string_view project_root, PreviewFailure* failure) {
  Result<fs::path> root = canonical_node_project(project_root);
  if (!root.ok()) return root.status();
  Result<fs::path> astro = locate_astro(root.value(), failure);
  if (!astro.ok()) return astro.status();

  ProcessSpec spec{{astro.value().string(), "sync"}};
  spec.working_dir = root.value().string();
  spec.new_process_group = true;  // so a time-out ends what it started too
  // The time-out message below spells this limit out as 3 minutes (180 * 1000 ms), so the two must
  // change together.
  spec.time_limit_ms = kAstroSyncTimeLimitMs;
  Result<ProcessOutput> run = run_process(std::move(spec));
  if (!run.ok()) return Status::Error("Could not run astro sync (" + run.error() + ").");
  const ProcessOutput& output = run.value();
  if (output.succeeded()) return Status::Ok();
  if (output.timed_out) return Status::Error("astro sync did not finish within 3 minutes and was stopped.");
  // Error output goes first, ahead of ordinary progress text, and both streams are made valid
  // UTF-8 before the cap is applied.
  std::string report = cap_npm_report(to_valid_utf8(output.stderr_text) + to_valid_utf8(output.stdout_text));
  if (trim_whitespace(report).empty()) return Status::Error("astro sync failed (no output).");
  return Status::Error("astro sync failed:\n" + report);
}

}  // namespace tessaline
