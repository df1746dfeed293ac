#include "platform/bridge/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

}  // namespace
}  // namespace tessaline
