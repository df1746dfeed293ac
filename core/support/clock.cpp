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

}  // namespace tessaline
