#include "platform/bridge/request_rules.h"

#include <gtest/gtest.h>

#include "platform/bridge/token.h"

namespace tessaline {
namespace {

TEST(RequestRules, HostMustBeTheLoopbackAddressWithOurPort) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:4000", true},  {"localhost:4000", true},       {"127.0.0.1:4001", false},
      {"127.0.0.1", false},      {"evil.example:4000", false},   {"LOCALHOST:4000", false},
      {"", false},               {"127.0.0.1:4000.evil", false}, {"[::1]:4000", false},
  };
  for (const auto& [host, allowed] : cases) EXPECT_EQ(host_allowed(host, 4000), allowed) << host;
}

TEST(RequestRules, OriginWhenPresentMustBeOurs) {
  EXPECT_TRUE(origin_allowed(std::nullopt, 4000));
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:4000", true},  {"http://localhost:4000", true},
      {"http://evil.example", false},   {"https://127.0.0.1:4000", false},
      {"http://127.0.0.1:4001", false}, {"null", false},
      {"", false},
  };
  for (const auto& [origin, allowed] : cases) {
    EXPECT_EQ(origin_allowed(std::string(origin), 4000), allowed) << origin;
  }
}

TEST(RequestRules, CookieValues) {
  using Values = std::vector<std::string>;
  EXPECT_EQ(cookie_values("a=1; tessaline_token=abc; b=2", "tessaline_token"), Values{"abc"});
  EXPECT_EQ(cookie_values("tessaline_token=x;tessaline_token=y", "tessaline_token"),
            (Values{"x", "y"}));
  EXPECT_EQ(cookie_values("my_tessaline_token=abc; junk", "tessaline_token"), Values{});
  EXPECT_EQ(cookie_values("", "tessaline_token"), Values{});
}

TEST(Token, IsFreshHexAndComparedExactly) {
  Result<std::string> first = generate_token();
  Result<std::string> second = generate_token();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.value().size(), 64u);
  EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.value(), second.value());
  EXPECT_TRUE(tokens_equal("ab12", "ab12"));
  EXPECT_FALSE(tokens_equal("ab12", "AB12"));
  EXPECT_FALSE(tokens_equal("ab12", "ab1"));
  EXPECT_FALSE(tokens_equal("ab12", ""));
}

}  // namespace
}  // namespace tessaline
