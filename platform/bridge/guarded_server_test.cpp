#include "platform/bridge/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

size_t thread_count() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Polls until done() holds or the limit passes; answers done() at the end.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// A connection that sent half a request line and then nothing: it holds a thread.
int silent_connection(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const char partial[] = "GET /ping HTTP/1.1\r\n";
  EXPECT_EQ(::send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof partial - 1));
  return fd;
}

TEST(GuardedServer, ThreadsBeyondTheCoreEndAfterABurstAndRequestsAreStillServed) {
  ConnectionLimits limits;
  limits.core_threads = 3;
  limits.thread_idle_end = 300ms;
  limits.headers_within = 120s;  // the silent connections hold their threads until closed
  limits.read_pause = 120s;
  GuardedServer server(limits);
  server.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  int listening = -1;
  server.set_socket_options([&](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  ::listen(listening, SOMAXCONN);  // as the bridge does: the burst is not held in the backlog
  std::thread listener([&] { server.listen_after_bind(); });
  ASSERT_TRUE(wait_until([&] { return server.is_running(); }));
  // Counted once a request has been served: a sanitizer may start a thread of its own with the
  // first thread. One connection thread is running then.
  ASSERT_TRUE(httplib::Client("127.0.0.1", port).Get("/ping"));
  const size_t without_connections = thread_count() - 1;

  for (int round = 0; round < 2; ++round) {
    constexpr size_t kBurst = 40;
    std::vector<int> connections;
    for (size_t i = 0; i < kBurst; ++i) connections.push_back(silent_connection(port));
    EXPECT_TRUE(wait_until([&] { return thread_count() >= without_connections + kBurst; }))
        << "every silent connection gets a thread at once: " << thread_count();
    httplib::Client client("127.0.0.1", port);
    auto during = client.Get("/ping");  // the burst starves nothing
    ASSERT_TRUE(during);
    EXPECT_EQ(during->body, "pong");
    for (int fd : connections) ::close(fd);

    EXPECT_TRUE(wait_until([&] { return thread_count() <= without_connections + limits.core_threads; }))
        << "threads left after the quiet: " << thread_count() - without_connections;
    auto after = client.Get("/ping");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, "pong");
  }
  server.stop();
  listener.join();
  EXPECT_EQ(thread_count(), without_connections - 1);  // every thread joined, the accepting one too
}

// Reads from fd until text holds want (or the limit passes); answers what arrived.
std::string read_until(int fd, const std::string& want, std::chrono::seconds limit = 60s) {
  std::string text;
  char chunk[65536];
  for (auto end = std::chrono::steady_clock::now() + limit;
       text.find(want) == std::string::npos && std::chrono::steady_clock::now() < end;) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}

// An answer's head may wait to leave with its body: an answer with no body (to HEAD) still
// leaves at once, and answers of any size arrive whole, one after another on one connection.
TEST(GuardedServer, AnswersLeaveWholeWithOrWithoutABody) {
  GuardedServer server;
  const std::string large(3 << 20, 'x');  // more than a socket takes in one send
  server.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  server.Get("/large", [&](const httplib::Request&, httplib::Response& res) { res.set_content(large, "text/plain"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread listener([&] { server.listen_after_bind(); });
  ASSERT_TRUE(wait_until([&] { return server.is_running(); }));
  int fd = silent_connection(port);  // "GET /ping HTTP/1.1\r\n" sent
  ASSERT_GE(fd, 0);
  auto send_text = [&](const std::string& text) {
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  };

  send_text("Host: 127.0.0.1\r\n\r\n");
  std::string first = read_until(fd, "\r\n\r\npong");
  EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
  EXPECT_NE(first.find("\r\n\r\npong"), std::string::npos) << first;

  send_text("HEAD /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string head = read_until(fd, "\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Length: 4\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.size(), head.find("\r\n\r\n") + 4) << "no body after the head: " << head;

  send_text("GET /large HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string whole = read_until(fd, "\r\n\r\n" + large);
  EXPECT_EQ(whole.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(whole.size(), whole.find("\r\n\r\n") + 4 + large.size()) << "the large body arrives whole";

  send_text("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(read_until(fd, "\r\n\r\npong").find("\r\n\r\npong"), std::string::npos);
  ::close(fd);
  server.stop();
  listener.join();
}

}  // namespace
}  // namespace tessaline
