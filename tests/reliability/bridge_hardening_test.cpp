// The bridge under hostile local clients: oversized bodies, idle and half-sent connections,
// floods of calls with wrong tokens, and the token kept out of every log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <httplib.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// A fresh loopback connection to the bridge that has sent `sent`; -1 when it failed.
int connect_and_send(int port, const std::string& sent) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends raw bytes on a fresh connection and answers what the server sends back until it closes
// the connection (or 10 s pass).
std::string raw_exchange(int port, const std::string& request) {
  int fd = connect_and_send(port, request);
  std::string answer;
  if (fd >= 0) {
    timeval wait{10, 0};  // the server gives up on the announced body after its 5 s read time-out
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
  }
  return answer;
}

// Sends bytes on an open connection; false once the server has closed it.
bool send_all(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads what has arrived within wait, up to the end of the first answer's headers and its
// announced body, or until the server closes.
std::string read_answer(int fd, int wait_seconds = 10) {
  timeval wait{wait_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<size_t>(n));
    size_t head_end = answer.find("\r\n\r\n");
    size_t length_at = answer.find("Content-Length: ");
    if (head_end != std::string::npos && length_at != std::string::npos && length_at < head_end) {
      size_t length = std::stoul(answer.substr(length_at + 16));
      if (answer.size() >= head_end + 4 + length) break;
    }
  }
  return answer;
}

std::string chunk_of(const std::string& bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return size + bytes + "\r\n";
}

// Requests a local program could send. Each is answered before anything runs, with the
// envelope, without a body nobody asked for being read, and the bridge goes on serving.
TEST(BridgeHardening, HostileRequestsAreAnsweredBeforeAnythingRuns) {
  TempDir project;
  project.mkdir("src/content");
  RunningApp app;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app.port()) + "\r\n";
  const std::string token = "X-Tessaline-Token: " + app.token() + "\r\n";
  const std::string init = to_json_text(Json{{"projectRoot", project.path().string()}});
  auto with_length = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // A whole call hidden in a body: were the body left unread and taken as the next
  // request, it would run.
  const std::string smuggled = "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
                               with_length(init);
  const std::string deep = "{\"key\": \"k\", \"value\": " + std::string(30000, '[') +
                           std::string(30000, ']') + "}";
  struct Case {
    const char* name;
    std::string request;
    int status;
    const char* error;  // the envelope's message; nullptr when the library answers alone
  };
  const Case cases[] = {
      {"no token", "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + with_length(init), 403,
       "Forbidden"},
      {"the token as a cookie",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + "Cookie: tessaline_token=" +
           app.token() + "\r\n" + with_length(init),
       403, "Forbidden"},
      {"the token in the query",
       "POST /ipc/tessaline_session_init?token=" + app.token() + " HTTP/1.1\r\n" + host +
           with_length(init),
       403, "Forbidden"},
      {"a call hidden in the body of an unknown command",
       "POST /ipc/nope HTTP/1.1\r\n" + host + token + with_length(smuggled), 404,
       "Unknown command: nope"},
      {"a call hidden in the body of a page request",
       "GET / HTTP/1.1\r\n" + host + with_length(smuggled), 400, "A GET request has no body."},
      {"a body posted to a page", "POST /index.html HTTP/1.1\r\n" + host + with_length(smuggled),
       405, "Only GET is served here."},
      {"a compressed body",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
           "Content-Encoding: gzip\r\n" + with_length(init),
       415, "Request bodies are accepted uncompressed only."},
      {"a length and chunks",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
           "Transfer-Encoding: chunked\r\n" + with_length(chunk_of(init) + "0\r\n\r\n"),
       400, "A request cannot carry both a length and chunks."},
      {"a broken chunk",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
           "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + init + "\r\n0\r\n\r\n",
       400, "The request body could not be read."},
      {"a length that is not a number",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
           "Content-Length: 12abc\r\n\r\n" + init,
       400, "The request body length is not a number."},
      {"a length beyond the cap",
       "POST /ipc/tessaline_session_init HTTP/1.1\r\n" + host + token +
           "Content-Length: 600000000\r\n\r\n" + init,
       413, "The request body is larger than 512 MiB."},
      {"30,000 nested arrays", "POST /ipc/shell_store_set HTTP/1.1\r\n" + host + token + with_length(deep),
       400, "The request body nests deeper than 512 levels."},
      {"a request line that is not HTTP", "GARBAGE\r\n" + host + "\r\n", 400, nullptr},
  };
  for (const Case& c : cases) {
    int fd = connect_and_send(app.port(), c.request);
    ASSERT_GE(fd, 0) << c.name;
    std::string answer = read_answer(fd);
    ::close(fd);
    std::string status_line = "HTTP/1.1 " + std::to_string(c.status);
    EXPECT_EQ(answer.rfind(status_line, 0), 0u) << c.name << "\n" << answer.substr(0, 300);
    if (c.error != nullptr) {
      std::string envelope = to_json_text(Json{{"ok", false}, {"error", c.error}});
      EXPECT_NE(answer.find(envelope), std::string::npos) << c.name << "\n" << answer.substr(0, 300);
    }
    EXPECT_EQ(answer.find("EXCEPTION_WHAT"), std::string::npos) << c.name;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.name << ": answered twice";
    EXPECT_EQ(app.call("shell_app_version").status, 200) << c.name << ": the bridge went on serving";
  }
  EXPECT_FALSE(fs::exists(project.path() / ".gitignore")) << "a refused call ran";
}

// A chunked body is counted like any other: without the token it is never read, with the
// token it is cut off at the cap.
TEST(BridgeHardening, ChunkedBodiesAreNeverReadUnaskedAndCountTowardTheCap) {
  RunningApp app;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(app.port()) + "\r\n";
  const std::string mebibyte = chunk_of(std::string(1u << 20, '1'));

  // 600 MiB to a path that takes no body, without the token: answered at once, and the
  // connection ends long before the body could have been read.
  int fd = connect_and_send(app.port(), "POST /anything HTTP/1.1\r\n" + host +
                                            "Transfer-Encoding: chunked\r\n\r\n" + mebibyte);
  ASSERT_GE(fd, 0);
  std::string answer = read_answer(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 405", 0), 0u) << answer;
  size_t sent_mib = 1;
  while (sent_mib < 600 && send_all(fd, mebibyte)) ++sent_mib;
  ::close(fd);
  EXPECT_LT(sent_mib, 64u) << "the server kept reading a body it had refused";

  // With the token, chunks past 512 MiB end the call with 413 and the envelope.
  fd = connect_and_send(app.port(), "POST /ipc/shell_app_version HTTP/1.1\r\n" + host +
                                        "X-Tessaline-Token: " + app.token() +
                                        "\r\nTransfer-Encoding: chunked\r\n\r\n");
  ASSERT_GE(fd, 0);
  bool sent = true;
  for (int i = 0; i < 513 && sent; ++i) sent = send_all(fd, mebibyte);
  answer = read_answer(fd);
  ::close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 300);
  EXPECT_NE(answer.find(R"({"ok":false,"error":"The request body is larger than 512 MiB."})"),
            std::string::npos);
  EXPECT_EQ(app.call("shell_app_version").status, 200);
}

// Clients that send their headers a line at a time, slower than any real client, are cut off
// and never hold up real calls.
TEST(BridgeHardening, TricklingHeadersAreCutOffAndStarveNothing) {
  RunningApp app;
  const std::string start = "POST /ipc/shell_app_version HTTP/1.1\r\nHost: 127.0.0.1:" +
                            std::to_string(app.port()) + "\r\n";
  std::vector<int> tricklers;
  for (int i = 0; i < 300; ++i) {
    int fd = connect_and_send(app.port(), start);
    ASSERT_GE(fd, 0);
    tricklers.push_back(fd);
  }
  httplib::Client client("127.0.0.1", app.port());
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  httplib::Headers headers = {{"X-Tessaline-Token", app.token()}};

  // One more header line a second on every connection, until the server has closed them all.
  std::vector<bool> open(tricklers.size(), true);
  size_t still_open = tricklers.size();
  for (int second = 0; second < 60 && still_open > 0; ++second) {
    for (size_t i = 0; i < tricklers.size(); ++i) {
      if (!open[i]) continue;
      char byte;
      bool closed = ::recv(tricklers[i], &byte, 1, MSG_DONTWAIT) == 0 ||
                    !send_all(tricklers[i], "X-Slow-" + std::to_string(second) + ": 1\r\n");
      if (closed) {
        open[i] = false;
        --still_open;
      }
    }
    auto reply = client.Post("/ipc/shell_app_version", headers, "{}", "application/json");
    ASSERT_TRUE(reply) << "a call waited behind trickling connections";
    EXPECT_EQ(reply->status, 200);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  EXPECT_EQ(still_open, 0u) << "connections still trickling after a minute";
  for (int fd : tricklers) ::close(fd);
}

TEST(BridgeHardening, OversizedBodyIsRefusedWithTheEnvelope) {
  RunningApp app;
  std::string request = "POST /ipc/tessaline_session_init HTTP/1.1\r\nHost: 127.0.0.1:" +
                        std::to_string(app.port()) + "\r\nX-Tessaline-Token: " + app.token() +
                        "\r\nContent-Type: application/json\r\nContent-Length: 600000000\r\n\r\n{}";
  std::string answer = raw_exchange(app.port(), request);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_NE(answer.find(R"({"ok":false,"error":"The request body is larger than 512 MiB."})"), std::string::npos)
      << answer;
  EXPECT_EQ(app.call("shell_app_version").status, 200) << "the server goes on serving";
}

TEST(BridgeHardening, IdleAndHalfSentConnectionsDoNotHoldUpOtherClients) {
  RunningApp app;
  std::vector<int> idle;
  // Connections that say nothing, and some that stop halfway through their headers.
  for (int i = 0; i < 200; ++i) idle.push_back(connect_and_send(app.port(), ""));
  for (int i = 0; i < 20; ++i) {
    idle.push_back(connect_and_send(app.port(), "POST /ipc/shell_app_version HTTP/1.1\r\nHo"));
  }
  // Far more such connections than a small pool of server threads: a call still gets through
  // at once instead of queueing behind them until they time out.
  httplib::Client client("127.0.0.1", app.port());
  client.set_connection_timeout(2, 0);
  client.set_read_timeout(2, 0);
  httplib::Headers headers = {{"X-Tessaline-Token", app.token()},
                              {"Host", "127.0.0.1:" + std::to_string(app.port())}};
  auto reply = client.Post("/ipc/shell_app_version", headers, "{}", "application/json");
  ASSERT_TRUE(reply) << "the call waited behind idle connections";
  EXPECT_EQ(reply->status, 200);
  for (int fd : idle) {
    if (fd >= 0) ::close(fd);
  }
}

TEST(BridgeHardening, FloodOfWrongTokensRunsNothingAndLeavesNoTokenInTheLog) {
  TempDir project;
  project.mkdir("src/content");
  RunningApp app;
  Json args = {{"projectRoot", project.path().string()}};
  std::string wrong = app.token();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  int refused = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string& token = i % 2 == 0 ? wrong : std::string();
    HttpReply reply = app.request("POST", "/ipc/tessaline_session_init", to_json_text(args),
                                  {{"X-Tessaline-Token", token}, {"Content-Type", "application/json"}});
    if (reply.status == 403) ++refused;
  }
  EXPECT_EQ(refused, 10000);
  EXPECT_FALSE(fs::exists(project.path() / ".gitignore")) << "a refused call ran";

  // A real call that fails writes a warning path; nothing anywhere holds the token.
  EXPECT_EQ(app.call("tessaline_session_init", args).json()["ok"], true);
  EXPECT_EQ(app.stop(SIGTERM), 0);
  fs::path data = app.data_dir();
  if (fs::exists(data)) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(read_text(entry.path()).find(app.token()), std::string::npos) << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace tessaline::testing
