// The bridge as clients see it: the real binary, spoken to over HTTP.
#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <regex>
#include <thread>

#include <httplib.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;

class Bridge : public ::testing::Test {
 protected:
  RunningApp app;
  std::string host() const { return "127.0.0.1:" + std::to_string(app.port()); }
};

TEST_F(Bridge, FirstLineIsTheAddressWithAFreshToken) {
  EXPECT_TRUE(std::regex_match(app.url_line(),
                               std::regex(R"(http://127\.0\.0\.1:\d+/#token=[0-9a-f]{64})")));
  RunningApp other;
  EXPECT_NE(other.token(), app.token());
}

TEST_F(Bridge, RepliesInTheEnvelope) {
  HttpReply reply = app.call("shell_app_version");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok":true,"value":{"name":"Tessaline","version":"3.7.0"}})");

  // A null result still carries its value member.
  reply = app.call("shell_app_startup_project");
  EXPECT_EQ(reply.body, R"({"ok":true,"value":null})");

  // Operation and decoding failures are both 200 with ok false.
  reply = app.call("tessaline_session_init", {{"projectRoot", "/nonexistent/site"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok":false,"error":"Project root is not a directory."})");
  reply = app.call("tessaline_session_init", {{"projectRoot", 1.5}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json()["error"],
            "invalid args `projectRoot` for command `tessaline_session_init`: invalid type: "
            "floating point 1.5, expected a string");
}

TEST_F(Bridge, RefusesMalformedCalls) {
  const Headers token = {{"X-Tessaline-Token", app.token()}};
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"POST", "/ipc/no_such_command", "{}", 404, "Unknown command: no_such_command"},
      {"POST", "/ipc/Shell_App_Version", "{}", 404, "Unknown command: Shell_App_Version"},
      {"POST", "/ipc/shell_app_version", "[1,2]", 400, "The request body must be a JSON object."},
      {"POST", "/ipc/shell_app_version", "{oops", 400, "The request body must be a JSON object."},
      {"POST", "/ipc/shell_app_version", "null", 400, "The request body must be a JSON object."},
      {"GET", "/ipc/shell_app_version", "", 405, "Commands are called with POST."},
      {"PUT", "/ipc/shell_app_version", "{}", 405, "Commands are called with POST."},
      // 30,000 nested arrays: copying or printing them would overflow the stack.
      {"POST", "/ipc/shell_store_set",
       "{\"key\": \"k\", \"value\": " + std::string(30000, '[') + std::string(30000, ']') + "}", 400,
       "The request body nests deeper than 512 levels."},
      // A string shaped like a byte-array marker stays a string, whatever it holds.
      {"POST", "/ipc/shell_store_set", R"({"key": "k", "value": "\u0000tessaline\u002dbytes:x"})", 200, ""},
  };
  for (const Case& c : cases) {
    HttpReply reply = app.request(c.method, c.path, c.body, token);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body.substr(0, 40);
    if (c.status == 200) {
      EXPECT_EQ(reply.json()["ok"], true) << reply.body;
      continue;
    }
    EXPECT_EQ(reply.json()["ok"], false) << c.path;
    EXPECT_EQ(reply.json()["error"], c.error) << c.path;
  }
  EXPECT_EQ(app.call("shell_store_get", {{"key", "k"}}).json()["value"],
            std::string("\0tessaline-bytes:x", 18));
  // An empty body means no arguments.
  EXPECT_EQ(app.request("POST", "/ipc/shell_app_version", "", token).status, 200);
}

TEST_F(Bridge, RefusesForeignOrTokenlessRequestsAndRunsNothing) {
  TempDir project;
  std::string body = to_json_text(Json{{"projectRoot", project.path().string()}});
  const std::string good = app.token();
  std::string wrong = good;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  const std::vector<Headers> refused = {
      {},
      {{"X-Tessaline-Token", wrong}},
      {{"X-Tessaline-Token", good.substr(0, 63)}},
      {{"Cookie", "tessaline_token=" + wrong}},
      // A cookie is sent to every port of 127.0.0.1, so it never counts, even with the token.
      {{"Cookie", "tessaline_token=" + good}},
      {{"X-Tessaline-Token", good}, {"Host", "evil.example:" + std::to_string(app.port())}},
      {{"X-Tessaline-Token", good}, {"Host", "127.0.0.1"}},
      {{"X-Tessaline-Token", good}, {"Origin", "http://evil.example"}},
      {{"X-Tessaline-Token", good}, {"Origin", "http://127.0.0.1:1"}},
  };
  for (const Headers& headers : refused) {
    EXPECT_EQ(app.request("POST", "/ipc/tessaline_session_init", body, headers).status, 403);
    EXPECT_EQ(app.request("POST", "/ipc/no_such_command", body, headers).status, 403);
  }
  // The token in the address is not accepted for commands.
  EXPECT_EQ(app.request("POST", "/ipc/tessaline_session_init?token=" + good, body, {}).status, 403);
  EXPECT_FALSE(fs::exists(project.path() / ".gitignore"));  // nothing ran

  // The same call with the header, from our own host and origin, runs.
  const std::vector<Headers> accepted = {
      {{"X-Tessaline-Token", good}},
      {{"X-Tessaline-Token", good}, {"Host", "localhost:" + std::to_string(app.port())}},
      {{"X-Tessaline-Token", good}, {"Origin", "http://localhost:" + std::to_string(app.port())}},
  };
  for (const Headers& headers : accepted) {
    EXPECT_EQ(app.request("POST", "/ipc/tessaline_session_init", body, headers).body,
              R"({"ok":true,"value":null})");
  }
  EXPECT_TRUE(fs::exists(project.path() / ".gitignore"));
}

// The first edition's address (old bookmarks, scripts) moves the token into the fragment,
// which the browser keeps to itself; no cookie is ever set.
TEST_F(Bridge, OldAddressFormMovesTheTokenIntoTheFragment) {
  httplib::Client client("127.0.0.1", app.port());
  auto reply = client.Get("/?token=" + app.token());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(reply->get_header_value("Location"), "/#token=" + app.token());
  EXPECT_FALSE(reply->has_header("Set-Cookie"));
  EXPECT_FALSE(reply->has_header("Access-Control-Allow-Origin"));

  reply = client.Get("/?token=0123");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 403);
  EXPECT_FALSE(reply->has_header("Location"));
}

// Every answer, served or refused, carries the headers that keep other pages from framing or
// sniffing it, and none is compressed on the fly (on loopback that only costs time).
TEST_F(Bridge, AnswersCarryProtectiveHeadersAndAreNeverCompressed) {
  httplib::Client client("127.0.0.1", app.port());
  client.set_decompress(false);
  const httplib::Headers accepts = {{"Accept-Encoding", "gzip, deflate, br"}};
  httplib::Headers with_token = accepts;
  with_token.emplace("X-Tessaline-Token", app.token());
  std::string big(200000, 'x');  // large enough that the library would compress it
  struct Case {
    const char* name;
    std::function<httplib::Result()> send;
    int status;
  };
  const Case cases[] = {
      {"a call", [&] { return client.Post("/ipc/shell_app_version", with_token, "{}", "application/json"); },
       200},
      {"a large reply",
       [&] {
         return client.Post("/ipc/shell_store_set", with_token,
                            to_json_text(Json{{"key", "k"}, {"value", big}}), "application/json");
       },
       200},
      {"a refused call", [&] { return client.Post("/ipc/shell_app_version", accepts, "{}", "application/json"); },
       403},
      {"the page", [&] { return client.Get("/", accepts); }, 0},
      {"a missing file", [&] { return client.Get("/assets/missing.js", accepts); }, 404},
  };
  for (const Case& c : cases) {
    httplib::Result reply = c.send();
    ASSERT_TRUE(reply) << c.name;
    if (c.status != 0) {
      EXPECT_EQ(reply->status, c.status) << c.name;
    }
    EXPECT_FALSE(reply->has_header("Content-Encoding")) << c.name;
    EXPECT_EQ(reply->get_header_value_count("Content-Security-Policy"), 1u) << c.name;
    EXPECT_NE(reply->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos)
        << c.name;
    EXPECT_EQ(reply->get_header_value("X-Frame-Options"), "DENY") << c.name;
    EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << c.name;
    EXPECT_EQ(reply->get_header_value("Referrer-Policy"), "no-referrer") << c.name;
  }
  httplib::Result call = client.Post("/ipc/shell_store_get", with_token, R"({"key": "k"})",
                                     "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(Json::parse(call->body)["value"], big);
}

TEST_F(Bridge, ServesTheInterfaceOnlyToItsOwnHost) {
  EXPECT_EQ(app.request("GET", "/", "", {{"Host", "evil.example:" + std::to_string(app.port())}})
                .status,
            403);
  HttpReply page = app.request("GET", "/", "", {});
  if (page.status == 404) GTEST_SKIP() << "interface not built: " << page.body;
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
}

TEST_F(Bridge, EventStreamNeedsTheTokenAndStaysOpen) {
  EXPECT_EQ(app.request("GET", "/events", "", {}).status, 403);
  EXPECT_EQ(app.request("GET", "/events?token=nope", "", {}).status, 403);

  // Read the start of the stream, taking the token from the address as EventSource would.
  httplib::Client client("127.0.0.1", app.port());
  std::string received;
  std::string content_type;
  auto reply = client.Get(
      "/events?token=" + app.token(), httplib::Headers{},
      [&](const httplib::Response& response) {
        content_type = response.get_header_value("Content-Type");
        return true;
      },
      [&](const char* data, size_t length) {
        received.append(data, length);
        return received.find("\n\n:\n\n") == std::string::npos;  // stop after one heartbeat
      });
  EXPECT_EQ(content_type, "text/event-stream");
  EXPECT_EQ(received.rfind(": connected\n\n", 0), 0u) << received;
}

TEST_F(Bridge, ManyOpenEventStreamsDoNotStarveCommands) {
  // One call before the threads: the client library sets up its response parser on first use,
  // guarded in a way ThreadSanitizer cannot see (the library is not instrumented).
  ASSERT_EQ(app.call("shell_app_version").status, 200);
  std::vector<std::unique_ptr<httplib::Client>> streams;
  std::vector<std::thread> readers;
  for (int i = 0; i < 12; ++i) {
    streams.push_back(std::make_unique<httplib::Client>("127.0.0.1", app.port()));
    httplib::Client* client = streams.back().get();
    readers.emplace_back([client, this] {
      client->Get("/events?token=" + app.token(), [](const char*, size_t) { return true; });
    });
  }
  EXPECT_EQ(app.call("shell_app_version").status, 200);
  app.stop(SIGTERM);  // ends the streams
  for (auto& reader : readers) reader.join();
}

TEST(BridgeExit, SignalsEndTheProcessWithStatusZero) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    RunningApp app;
    ASSERT_EQ(app.call("shell_app_version").status, 200);
    EXPECT_EQ(app.stop(signal_number), 0) << signal_number;
  }
}

TEST(BridgeStartup, ProjectFolderOfTheCommandLineIsAbsolute) {
  TempDir project;
  RunningApp app({fs::relative(project.path(), fs::current_path()).string() + "/"});
  EXPECT_EQ(app.call("shell_app_startup_project").json()["value"], project.path().string());
}

}  // namespace
}  // namespace tessaline::testing
