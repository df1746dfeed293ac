/*
 * Measures how long the process has lived by the time the interface shows: the boot clock's
 * reading now minus the start time in /proc/self/stat, both counted from boot. When the age cannot
 * be worked out, nothing is printed.
 */
#include "platform/desktop/startup_report.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tessaline {

bool startup_report_requested() {
  const char* value = std::getenv("TESSALINE_REPORT_STARTUP");
  return value != nullptr && std::string_view(value) == "1";
}

std::optional<long long> process_age_ms(std::string_view stat, long long boot_ms) {
  // The command name (field 2) may hold spaces and parentheses: fields are counted from the
  // last ')'. starttime is field 22, in clock ticks since boot.
  size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(stat.substr(close + 1))};
  std::string field;
  // The first word after the ')' is field 3, so the twentieth word read is field 22; a text that
  // ends earlier gives nullopt.
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return std::nullopt;
  }
  char* end = nullptr;
  unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
  long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (*end != '\0' || field.empty() || ticks_per_second <= 0) return std::nullopt;
  // With 100 ticks per second, starttime 500 is 500 * 1000 / 100 = 5000 ms after boot, so boot_ms
  // 60000 gives 55000. Multiplying first keeps the fractions of a second.
  return boot_ms - static_cast<long long>(ticks * 1000 / static_cast<unsigned long long>(ticks_per_second));
}

void report_interface_shown() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  timespec now = {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  std::optional<long long> age = process_age_ms(stat, now.tv_sec * 1000LL + now.tv_nsec / 1000000);
  if (!age) return;
  std::fprintf(stderr, "tessaline: interface shown after %lld ms\n", *age);
  std::fflush(stderr);
}

}  // namespace tessaline
