/*
 * Runs real programs found through PATH and checks their output, status and process group. The run
 * helper expects the start to succeed, so the tests for failed starts, groups and time limits fill
 * in a ProcessSpec themselves.
 */
#include "core/support/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "tests/support/temp_dir.h"

namespace tessaline {
namespace {

ProcessOutput run(std::vector<std::string> argv, std::string working_dir = {}) {
  ProcessSpec spec;
  spec.argv = std::move(argv);
  spec.working_dir = std::move(working_dir);
  Result<ProcessOutput> output = run_process(spec);
  EXPECT_TRUE(output.ok()) << output.error();
  return output.value();
}

TEST(RunProcess, CollectsBothStreamsAndTheStatus) {
  // Large output on both streams at once must not stall the child.
  ProcessOutput output = run({"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' a; "
                                          "head -c 100000 /dev/zero | tr '\\0' b >&2; exit 3"});
  EXPECT_FALSE(output.succeeded());
  EXPECT_TRUE(output.exited);
  EXPECT_EQ(output.exit_code, 3);
  // Both sizes exceed the usual 64 KiB of a Linux pipe, so the child can only finish if its output
  // is read while it runs.
  EXPECT_EQ(output.stdout_text, std::string(200000, 'a'));
  EXPECT_EQ(output.stderr_text, std::string(100000, 'b'));

  // The shell kills itself here, so there is a signal and no exit status.
  output = run({"sh", "-c", "kill -KILL $$"});
  EXPECT_FALSE(output.exited);
  EXPECT_FALSE(output.succeeded());
}

TEST(RunProcess, ArgumentsWorkingFolderAndInput) {
  testing::TempDir folder;
  // Arguments reach the program as they are: no shell reads them.
  ProcessOutput output = run({"printf", "%s|", "a b", "$HOME", "*"}, folder.path().string());
  // printf repeats its format for each remaining argument, hence three bars.
  EXPECT_EQ(output.stdout_text, "a b|$HOME|*|");
  EXPECT_EQ(run({"pwd"}, folder.path().string()).stdout_text, folder.path().string() + "\n");
  EXPECT_EQ(run({"cat"}).stdout_text, "");  // standard input is empty, not the test's terminal
}

TEST(StartProcess, MissingProgramsAndProcessGroups) {
  // The failure comes from the start itself, not as an exit status such as a shell's 127.
  EXPECT_EQ(run_process({{"no-such-program-tessaline"}}).error(),
            "No such file or directory (os error 2)");

  ProcessSpec spec{{"sleep", "30"}};
  spec.new_process_group = true;
  Result<ChildProcess> child = start_process(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(::getpgid(child.value().pid), child.value().pid);
  ::killpg(child.value().pid, SIGKILL);
  // start_process leaves reaping to its caller; nothing was captured, so there are no descriptors
  // to close.
  int status = 0;
  ::waitpid(child.value().pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(RunProcess, TimeLimitKillsTheWholeGroup) {
  // The grandchild keeps the pipes open: without the group kill the read would never end.
  ProcessSpec spec{{"sh", "-c", "echo started; sleep 60 & sleep 60"}};
  spec.new_process_group = true;
  spec.time_limit_ms = 300;
  auto begun = std::chrono::steady_clock::now();
  Result<ProcessOutput> output = run_process(spec);
  ASSERT_TRUE(output.ok()) << output.error();
  // 20 seconds leaves room for a slow machine yet is well short of the 60-second sleeps.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
  EXPECT_TRUE(output.value().timed_out);
  EXPECT_FALSE(output.value().succeeded());
  EXPECT_EQ(output.value().stdout_text, "started\n");

  spec = ProcessSpec{{"true"}};
  // A limit that is not reached must change nothing.
  spec.time_limit_ms = 20000;
  output = run_process(spec);
  EXPECT_TRUE(output.value().succeeded());
  EXPECT_FALSE(output.value().timed_out);
}

}  // namespace
}  // namespace tessaline
