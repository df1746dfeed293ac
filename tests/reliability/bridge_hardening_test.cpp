// The bridge under hostile local clients: oversized bodies, idle and half-sent connections,
// floods of calls with wrong tokens, and the token kept out of every log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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
