// A real HTTP server on a free loopback port for one test. Add routes to `server`, then start().
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

namespace tessaline::testing {

class LocalHttpServer {
 public:
  LocalHttpServer() = default;
  ~LocalHttpServer() {
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves on its own thread until destruction. Waits until it accepts, since a stop() that
  // comes before the accept loop would be lost and the join would hang.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ < 0) return;  // requests to url() then fail to connect
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server;

 private:
  int port_ = -1;
  std::thread thread_;
};

}  // namespace tessaline::testing
