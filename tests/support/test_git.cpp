/*
 * Runs git as a child process in a given folder and reports failures through gtest.
 */
#include "tests/support/test_git.h"

#include <gtest/gtest.h>

#include "core/support/child_process.h"
#include "core/support/text.h"

namespace tessaline::testing {

std::string run_test_git(const std::filesystem::path& folder, std::vector<std::string> args) {
  args.insert(args.begin(), "git");
  ProcessSpec spec{std::move(args)};
  spec.working_dir = folder.string();
  Result<ProcessOutput> run = run_process(spec);
  // EXPECT_TRUE records a failure and carries on, so a run that is ok but unsuccessful still
  // returns its stdout.
  EXPECT_TRUE(run.ok() && run.value().succeeded())
      << spec.argv[1] << ": " << (run.ok() ? run.value().stderr_text : run.error());
  return run.ok() ? trim_whitespace(run.value().stdout_text) : "";
}

}  // namespace tessaline::testing
