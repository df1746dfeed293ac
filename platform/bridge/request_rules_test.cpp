/*
 * Checks the request rules and the access token without a server or a socket. The host and origin
 * tests run small tables against port 4000. The refusal test builds request heads that each depart
 * from an acceptable one and compares status and message with a table, which also pins the order
 * of the checks. The token test covers both generation and comparison.
 */
#include "platform/bridge/request_rules.h"

#include <gtest/gtest.h>

#include "platform/bridge/token.h"

namespace tessaline {
namespace {

TEST(RequestRules, HostMustBeTheLoopbackAddressWithOurPort) {
  // The near misses matter most: a right name with the wrong port or none, a different letter
  // case, and a right address with more text after it, which a prefix comparison would let
  // through.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:4000", true},  {"localhost:4000", true},       {"127.0.0.1:4001", false},
      {"127.0.0.1", false},      {"evil.example:4000", false},   {"LOCALHOST:4000", false},
      {"", false},               {"127.0.0.1:4000.evil", false}, {"[::1]:4000", false},
  };
  for (const auto& [host, allowed] : cases) EXPECT_EQ(host_allowed(host, 4000), allowed) << host;
}

TEST(RequestRules, OriginWhenPresentMustBeOurs) {
  // No Origin at all passes, unlike an Origin that is present but does not match.
  EXPECT_TRUE(origin_allowed(std::nullopt, 4000));
  // Scheme, host and port must all match, so https on the right port fails. "null" is what
  // browsers send for an opaque origin, such as a sandboxed frame.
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

// Which requests are answered before any route runs, and so before any body is read.
TEST(RequestRules, RefusalsComeBeforeTheBody) {
  // The heads and the identity hold views into these strings, so the strings must outlive every
  // case below.
  const std::string token(64, 'a');
  const std::string other_token(64, 'b');
  const std::string short_token = token.substr(1);
  const BridgeIdentity bridge{4000, token, [](std::string_view name) { return name == "known"; }};
  // The starting point has a right host and the right token, so whatever a case changes afterwards
  // is what causes its refusal.
  auto head = [&](std::string_view method, std::string_view path) {
    RequestHead h;
    h.method = method;
    h.path = path;
    h.host = "127.0.0.1:4000";
    h.header_token = token;
    return h;
  };
  struct Case {
    const char* name;
    RequestHead head;
    int status;  // 0: passes to the route
    const char* message;
  };
  RequestHead no_token = head("POST", "/ipc/known");
  no_token.header_token = "";
  RequestHead unknown_without_token = head("POST", "/ipc/nope");
  // The token is one character short and the command is unknown: 403 rather than 404 shows that
  // the token is checked first.
  unknown_without_token.header_token = short_token;
  RequestHead query_only = head("POST", "/ipc/known");
  query_only.header_token = "";
  // The right token, but in the query, which counts for the event stream and not for commands.
  query_only.query_token = token;
  RequestHead chunked = head("POST", "/ipc/known");
  chunked.transfer_encoding = "chunked";
  RequestHead odd_framing = head("POST", "/ipc/known");
  odd_framing.transfer_encoding = "gzip, chunked";
  // Copied from the chunked call, so the encoding check passes and only the added length can cause
  // the 400.
  RequestHead both_framings = chunked;
  both_framings.content_length = "10";
  RequestHead compressed = head("POST", "/ipc/known");
  compressed.content_encoding = "gzip";
  RequestHead events_by_query = head("GET", "/events");
  events_by_query.header_token = "";
  events_by_query.query_token = token;
  RequestHead events_wrong_query = events_by_query;
  events_wrong_query.query_token = "x";
  RequestHead page_with_body = head("GET", "/");
  page_with_body.content_length = "5";
  RequestHead old_address = head("GET", "/");
  old_address.query_token = token;
  RequestHead old_wrong_address = old_address;
  // As long as the real token, so the comparison has to get past the length check and look at the
  // characters.
  old_wrong_address.query_token = other_token;
  RequestHead foreign_origin = head("POST", "/ipc/known");
  // Differs from the bridge's own address only in the port, 4001 instead of 4000: another local
  // server is foreign too.
  foreign_origin.origin = "http://127.0.0.1:4001";
  const Case cases[] = {
      {"a call with the token", head("POST", "/ipc/known"), 0, ""},
      {"a chunked call", chunked, 0, ""},
      {"no token", no_token, 403, "Forbidden"},
      {"the token in the query is not enough for a call", query_only, 403, "Forbidden"},
      {"unknown command without token", unknown_without_token, 403, "Forbidden"},
      {"unknown command", head("POST", "/ipc/nope"), 404, "Unknown command: nope"},
      {"other method", head("PUT", "/ipc/known"), 405, "Commands are called with POST."},
      {"framing other than chunks", odd_framing, 400, "Only chunked transfer encoding is accepted."},
      {"length and chunks", both_framings, 400, "A request cannot carry both a length and chunks."},
      {"compressed body", compressed, 415, "Request bodies are accepted uncompressed only."},
      {"events by query", events_by_query, 0, ""},
      {"events with a wrong query token", events_wrong_query, 403, "Forbidden"},
      {"events posted", head("POST", "/events"), 405, "The event stream is read with GET."},
      {"a post to a page", head("POST", "/index.html"), 405, "Only GET is served here."},
      {"a page with a body", page_with_body, 400, "A GET request has no body."},
      {"the page", head("GET", "/"), 0, ""},
      {"the old address", old_address, 302, ""},
      {"the old address with a wrong token", old_wrong_address, 403, "Forbidden"},
      {"a foreign origin", foreign_origin, 403, "Forbidden"},
  };
  for (const Case& c : cases) {
    std::optional<Refusal> refusal = refusal_of(c.head, bridge);
    // A request that passes has no Refusal and is mapped to 0, the table's mark for reaching the
    // route.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.name;
    if (refusal) {
      EXPECT_EQ(refusal->message, c.message) << c.name;
    }
  }
  // The table has no column for the redirect's target, so it is checked here.
  EXPECT_EQ(refusal_of(old_address, bridge)->location, "/#token=" + token);
}

TEST(Token, IsFreshHexAndComparedExactly) {
  Result<std::string> first = generate_token();
  Result<std::string> second = generate_token();
  // Stops the test on failure, because the lines below read both values.
  ASSERT_TRUE(first.ok() && second.ok());
  // 32 bytes at two hexadecimal digits each make 64 characters.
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
