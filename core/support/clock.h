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

}  // namespace tessaline
