// Wall-clock time as the stores record it.
#pragma once

#include <cstdint>
#include <ctime>

namespace tessaline {

// Whole milliseconds since the Unix epoch (seconds x 1000 + nanoseconds / 1,000,000,
// truncated); 0 for a time before the epoch.
int64_t epoch_ms(const timespec& time);

// The system clock now, as epoch_ms.
int64_t now_ms();

// Returns once a file written from now on gets a modification stamp later than stamp_ms.
// Linux stamps files from the coarse clock (a tick of 1 to 10 ms), so a file changed twice
// within one tick carries the same stamp twice; a stamp handed out only after the clock has
// passed it tells every later change apart. A stamp more than a second ahead (a file dated in
// the future) is not waited for.
void wait_for_clock_to_pass(int64_t stamp_ms);

}  // namespace tessaline
