/*
 * Checks http_request end to end against an HTTP server on the local machine. The fixture
 * registers its routes and then starts the server; /echo records what arrived, while the other
 * routes shape redirects and body lengths. Most tests walk a table of cases, with SCOPED_TRACE
 * naming the one that failed. The last test does without the fixture, since it needs addresses
 * that give no answer.
 */
#include "core/support/http_client.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "tests/support/local_http_server.h"

namespace tessaline {
namespace {

using testing::LocalHttpServer;

// Holds copies, because the server's request object is gone once the handler returns.
struct SeenRequest {
  std::string method, body;
  httplib::Headers headers;
};

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    http.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on a server thread while the test reads seen on its own, so both sides take
      // the mutex.
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back({req.method, req.body, req.headers});
      res.set_content("ok", "text/plain");
    });
    // /hop/N redirects N times before answering.
    auto hop = [](const httplib::Request& req, httplib::Response& res) {
      // The number is the count of redirects still to come: /hop/2 leads to /hop/1, then to
      // /hop/0, which answers "end".
      int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("end", "text/plain");
      } else {
        res.set_redirect("/hop/" + std::to_string(left - 1));
      }
    };
    http.server.Get(R"(/hop/(\d+))", hop);
    http.server.Post(R"(/hop/(\d+))", hop);
    // This route declares a length of 10, while /chunked sends the same number of bytes with none,
    // so the two reach different limit checks in the client.
    http.server.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(10, 'x'), "application/octet-stream");
    });
    http.server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        sink.write("01234", 5);
        sink.write("56789", 5);
        sink.done();
        return true;
      });
    });
    http.start();
  }

  LocalHttpServer http;
  std::mutex mutex;
  std::vector<SeenRequest> seen;
};

TEST_F(HttpClient, PostSendsTheBodyAndOnlyTheContentTypeAskedFor) {
  for (std::string content_type : {"application/json", ""}) {
    SCOPED_TRACE(content_type);
    // Emptied on each pass, so that a size of 1 below means this request arrived exactly once.
    seen.clear();
    HttpRequest request;
    request.method = "POST";
    request.url = http.url("/echo");
    request.body = R"({"a":1})";
    request.content_type = content_type;
    Result<HttpResponse> answer = http_request(request);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value().status, 200);
    EXPECT_EQ(answer.value().body, "ok");

    // Taken only after the answer is in and released at the end of the pass. Held across
    // http_request, it would block the /echo handler until the request timed out.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    auto sent_type = seen[0].headers.find("Content-Type");
    EXPECT_EQ(sent_type == seen[0].headers.end() ? "<none>" : sent_type->second,
              content_type.empty() ? "<none>" : content_type);
    EXPECT_EQ(seen[0].headers.count("Accept"), 0u);
    EXPECT_EQ(seen[0].headers.count("Expect"), 0u);
  }
}

TEST_F(HttpClient, RedirectsAreFollowedForGetOnlyAndAtMostFiveTimes) {
  // /hop/5 uses up the five redirects allowed and still gets its answer; /hop/6 needs a sixth and
  // fails. The POST gets the 302 itself as its response, as it follows nothing.
  struct Case {
    const char* method;
    const char* path;
    int status;  // 0: the request fails
  } cases[] = {
      {"GET", "/hop/5", 200},
      {"GET", "/hop/6", 0},
      {"POST", "/hop/1", 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    HttpRequest request;
    request.method = c.method;
    request.url = http.url(c.path);
    Result<HttpResponse> answer = http_request(request);
    if (c.status == 0) {
      // rfind with position 0 can match only at the start, so this is a prefix test; the reason
      // after it is curl's own wording.
      EXPECT_EQ(answer.error().rfind("Could not reach 127.0.0.1: ", 0), 0u) << answer.error();
    } else {
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_EQ(answer.value().status, c.status);
    }
  }
}

// The body is 10 bytes in each case, so limit 10 tests the exact boundary and limit 9 the first
// refusal. /sized is then refused by its declared length, /chunked by the running count.
TEST_F(HttpClient, BodyLimitAndProgressWithAndWithoutALength) {
  struct Case {
    const char* path;
    int64_t max_body_bytes;
    std::optional<int64_t> total;
  } cases[] = {
      {"/sized", 10, 10},
      {"/chunked", 10, std::nullopt},
      {"/sized", 9, 10},
      {"/chunked", 9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.max_body_bytes));
    int64_t last_downloaded = -1;
    // Starts at -1, not nullopt, so that a nullopt at the end proves the callback delivered it.
    std::optional<int64_t> last_total = -1;
    HttpRequest request;
    request.url = http.url(c.path);
    request.max_body_bytes = c.max_body_bytes;
    request.on_progress = [&](int64_t downloaded, std::optional<int64_t> total) {
      EXPECT_GT(downloaded, last_downloaded);
      last_downloaded = downloaded;
      last_total = total;
    };
    Result<HttpResponse> answer = http_request(request);
    if (c.max_body_bytes < 10) {
      EXPECT_EQ(answer.error(), "The answer from 127.0.0.1 is larger than 9 bytes.");
      // A refused answer may or may not have reported progress first, so the final counts are
      // checked only for accepted ones.
      continue;
    }
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value().body.size(), 10u);
    EXPECT_EQ(last_downloaded, 10);
    EXPECT_EQ(last_total, c.total);
  }
}

TEST_F(HttpClient, DiscardedBodyKeepsTheStatus) {
  HttpRequest request;
  request.url = http.url("/sized");
  request.read_body = false;
  Result<HttpResponse> answer = http_request(request);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value().status, 200);
  EXPECT_EQ(answer.value().body, "");
}

TEST(HttpClientFailure, UnreachableAndRefusedAddressesAreOneMessage) {
  std::string closed_url;
  {
    // The URL is taken while the server runs and used after it has gone out of scope, when nothing
    // should be listening on that port.
    LocalHttpServer gone;
    gone.start();
    closed_url = gone.url("/");
  }
  // Three ways to fail: a refused connection, a scheme outside http and https, and a host under
  // the reserved .invalid domain, which has no address.
  struct Case {
    std::string url;
    std::string prefix;
  } cases[] = {
      {closed_url, "Could not reach 127.0.0.1: "},
      {"ftp://127.0.0.1/file", "Could not reach 127.0.0.1: "},
      {"http://name.invalid/", "Could not reach name.invalid: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpRequest request;
    request.url = c.url;
    request.timeout = std::chrono::seconds(5);
    Result<HttpResponse> answer = http_request(request);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().rfind(c.prefix, 0), 0u) << answer.error();
    // Longer than the prefix means that some reason follows it.
    EXPECT_GT(answer.error().size(), c.prefix.size());
  }
}

}  // namespace
}  // namespace tessaline
