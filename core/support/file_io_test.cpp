#include "core/support/file_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/support/os_error.h"

namespace tessaline {
namespace {

// Tasks are claimed by the pool's threads or, once the caller's own is done, by the caller:
// whichever way a race goes, each runs exactly once and all are done when the call returns.
TEST(RunTogether, EachTaskRunsOnceAndAllAreDoneOnReturn) {
  struct Case {
    const char* name;
    size_t tasks;
    std::chrono::microseconds first_takes;  // the caller's own task
    std::chrono::microseconds others_take;
  };
  const Case cases[] = {
      {"the caller is done first and takes what no thread has started", 6, std::chrono::microseconds(0),
       std::chrono::microseconds(0)},
      {"the threads are done first", 4, std::chrono::microseconds(3000), std::chrono::microseconds(0)},
      {"the threads take longer than the caller waits awake", 3, std::chrono::microseconds(0),
       std::chrono::microseconds(20000)},
      {"one task alone runs on the caller", 1, std::chrono::microseconds(0), std::chrono::microseconds(0)},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(each.tasks);
      std::vector<std::atomic<bool>> finished(each.tasks);
      std::vector<std::function<void()>> tasks;
      for (size_t i = 0; i < each.tasks; ++i) {
        tasks.push_back([&, i] {
          runs[i].fetch_add(1);
          std::this_thread::sleep_for(i == 0 ? each.first_takes : each.others_take);
          finished[i].store(true);
        });
      }
      run_together(tasks);
      for (size_t i = 0; i < each.tasks; ++i) {
        ASSERT_EQ(runs[i].load(), 1) << "task " << i;
        ASSERT_TRUE(finished[i].load()) << "task " << i;
      }
    }
  }
}

TEST(SyncTogether, FlushesEveryFileRunsTheTaskBesideAndReportsAFailure) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::atomic<bool> ran{false};
  // A pipe cannot be flushed: the system's answer is the failure.
  Status synced = sync_together({pipe_ends[0]}, [&] { ran = true; });
  EXPECT_TRUE(ran.load());
  ASSERT_FALSE(synced.ok());
  EXPECT_EQ(synced.error(), os_error_text(EINVAL));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_TRUE(sync_together({}).ok());
}

}  // namespace
}  // namespace tessaline
