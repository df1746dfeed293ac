#include "platform/desktop/startup_report.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace tessaline {
namespace {

// /proc/<pid>/stat up to field 23, with the command name and starttime (field 22) given.
std::string stat_line(const std::string& name, const std::string& start) {
  return "4242 (" + name + ") S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 " + start + " 99 100\n";
}

TEST(StartupReport, ProcessAgeCountsFromStarttime) {
  const long long tick_ms = 1000 / ::sysconf(_SC_CLK_TCK);
  struct Case {
    std::string stat;
    std::optional<long long> age;
  } cases[] = {
      {stat_line("tessaline", "500"), 60000 - 500 * tick_ms},
      // A command name may hold spaces and parentheses of its own.
      {stat_line("a) S 1 2 (b", "500"), 60000 - 500 * tick_ms},
      {stat_line("x y", "0"), 60000},
      {"4242 (tessaline) S 1 2 3", std::nullopt},
      {stat_line("tessaline", "5x"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process_age_ms(c.stat, 60000), c.age) << c.stat;
  }
}

}  // namespace
}  // namespace tessaline
