// The loopback HTTP bridge: command calls, the event stream and the interface's files.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/commands/command_table.h"
#include "core/commands/main_loop.h"
#include "core/support/result.h"
#include "platform/bridge/event_hub.h"

namespace httplib {
class Server;
}

namespace tessaline {

struct BridgeConfig {
  int port = 0;  // 0: any free port
  std::string token;
};

class BridgeServer {
 public:
  // Calls are parsed on the server's threads and run on loop, one at a time.
  BridgeServer(BridgeConfig config, const CommandTable& commands, MainLoop& loop,
               std::shared_ptr<EventHub> events);
  ~BridgeServer();

  // Binds 127.0.0.1 and answers the port, or why it could not.
  Result<int> bind();
  // http://127.0.0.1:<port>/#token=<token>: the fragment never leaves the browser.
  std::string url() const;
  // Runs once, on a server thread, when the first command call with the token arrives (the
  // page has loaded). Set before start().
  void on_first_call(std::function<void()> hook) { on_first_call_ = std::move(hook); }
  // Serves on a background thread until stop().
  void start();
  // Ends the event streams, stops accepting and waits for the server's threads.
  void stop();

 private:
  void install_routes();

  BridgeConfig config_;
  const CommandTable& commands_;
  MainLoop& loop_;
  std::shared_ptr<EventHub> events_;
  CommandContext context_;  // used on the main loop only
  std::unique_ptr<httplib::Server> server_;
  int listen_socket_ = -1;
  std::thread listener_;
  std::function<void()> on_first_call_;
  std::once_flag first_call_once_;
};

}  // namespace tessaline
