/*
 * Raises real signals in the test process to check that a running watch forwards them and that a
 * stopped one leaves them to the handler installed before it.
 */
#include "app/exit_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessaline {
namespace {

std::atomic<int> earlier_handler_calls{0};
void earlier_handler(int) { ++earlier_handler_calls; }

bool eventually(const std::function<bool()>& condition) {
  // Polls for about 5 seconds at most (500 times 10 ms), as the callback runs on another thread.
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

TEST(ExitSignalWatch, ForwardsSignalsWhileRunningAndGivesTheEarlierHandlingBack) {
  struct sigaction earlier = {};
  earlier.sa_handler = earlier_handler;
  sigemptyset(&earlier.sa_mask);
  struct sigaction saved_int, saved_term;
  // Without a handler of its own, the SIGTERM raised after stop would end the test process.
  ASSERT_EQ(::sigaction(SIGINT, &earlier, &saved_int), 0);
  ASSERT_EQ(::sigaction(SIGTERM, &earlier, &saved_term), 0);

  std::atomic<int> forwarded{0};
  {
    ExitSignalWatch watch;
    ASSERT_TRUE(watch.start([&forwarded] { ++forwarded; }).ok());
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_TRUE(eventually([&] { return forwarded == 2; }));
    watch.stop();
    // After stop, the callback (and what it refers to) is never used again.
    ::raise(SIGTERM);
    EXPECT_EQ(earlier_handler_calls, 1);
    EXPECT_EQ(forwarded, 2);
  }
  // The watch's destructor has called stop a second time by now.
  EXPECT_EQ(earlier_handler_calls, 1);

  ::sigaction(SIGINT, &saved_int, nullptr);
  ::sigaction(SIGTERM, &saved_term, nullptr);
}

}  // namespace
}  // namespace tessaline
