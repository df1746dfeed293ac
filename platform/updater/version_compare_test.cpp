#include "platform/updater/version_compare.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

TEST(VersionCompare, Table) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"3.8.0", "3.7.0", true},
      {"3.7.1", "3.7.0", true},
      {"4.0.0", "3.99.99", true},
      {"3.10.0", "3.9.0", true},  // numbers, not text
      {"3.7.0", "3.7.0", false},
      {"3.6.9", "3.7.0", false},
      {"v3.8.0", "3.7.0", true},
      {"3.8.0", "v3.7.0", true},
      {"v3.7.0", "3.7.0", false},
      {"3.7.0+build.5", "3.7.0", false},  // build metadata is ignored
      {"3.7.1+a", "3.7.0+b", true},
      // Prereleases: a release is later than its prereleases.
      {"3.8.0", "3.8.0-rc.1", true},
      {"3.8.0-rc.1", "3.8.0", false},
      {"3.8.0-rc.1", "3.7.0", true},
      {"3.8.0-alpha.1", "3.8.0-alpha", true},       // more identifiers win when the rest is equal
      {"3.8.0-alpha.beta", "3.8.0-alpha.1", true},  // alphanumeric after numeric
      {"3.8.0-alpha.1", "3.8.0-alpha.beta", false},
      {"3.8.0-beta", "3.8.0-alpha.1", true},
      {"3.8.0-rc.11", "3.8.0-rc.2", true},  // numeric identifiers by value
      {"3.8.0-rc.100000000000000000000000", "3.8.0-rc.99999999999999999999999", true},
      {"3.8.0-rc.1", "3.8.0-rc.1+other", false},
      // A candidate that does not parse is never newer.
      {"", "3.7.0", false},
      {"latest", "3.7.0", false},
      {"4.0", "3.7.0", false},
      {"4.0.0.0", "3.7.0", false},
      {"V4.0.0", "3.7.0", false},
      {"4.0.0-", "3.7.0", false},
      {"4.0.0-rc..1", "3.7.0", false},
      {"4.0.0-rc_1", "3.7.0", false},
      {" 4.0.0", "3.7.0", false},
      {"-4.0.0", "3.7.0", false},
      {"99999999999999999999.0.0", "3.7.0", false},
      {"4.0.0", "not a version", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
  }
}

}  // namespace
}  // namespace tessaline
