/*
 * Turns clock readings into whole milliseconds and waits out a coarse tick, with both paths
 * truncating through epoch_ms.
 */
#include "core/support/clock.h"

namespace tessaline {

int64_t epoch_ms(const timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

int64_t now_ms() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return epoch_ms(now);
}

void wait_for_clock_to_pass(int64_t stamp_ms) {
  constexpr int64_t kLongestWaitMs = 1000;
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    int64_t ahead = stamp_ms - epoch_ms(now);
    // ahead is 0 while the clock still shows the stamp's own millisecond, so waiting goes on until
    // it is negative.
    if (ahead < 0 || ahead >= kLongestWaitMs) return;
    timespec pause{0, 1000000};  // the tick may end any moment: look again every millisecond
    nanosleep(&pause, nullptr);
  }
}

}  // namespace tessaline
