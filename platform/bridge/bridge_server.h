// The loopback HTTP bridge: command calls, the event stream and the interface's files.
//
// POST /ipc/<command>, its body a JSON object (empty means {}), answers 200 with
// {"ok":true,"value":...} (value present even when null) or {"ok":false,"error":"..."};
// an unknown command 404 "Unknown command: <name>", a body that is no JSON object 400, a
// body over 512 MiB (announced, or counted as chunks arrive) 413, a route that throws 500,
// all with the same envelope. GET /events is the event stream: it opens with a ": connected"
// comment and sends a ":" heartbeat each second without events, so closed connections and
// shutdown are noticed. Anything else is the interface's files from the table compiled into
// the program: / is index.html, and a program built without the interface answers / with 404
// and how to build it. Requests are refused by request_rules.h before any body is read.
//
// Every answer carries a Content-Security-Policy, X-Frame-Options: DENY,
// X-Content-Type-Options: nosniff and Referrer-Policy: no-referrer (/ipc/ answers also
// Cache-Control: no-store), set before routing and again for answers the library makes
// itself. Nothing is compressed: the library compresses whatever a client accepts and cannot
// be told not to, which on loopback only costs time (2.2 s for the main script), so the
// request's Accept-Encoding is erased before any route runs. No cookie is ever set, and no
// CORS header sent. The listen backlog is widened from the library's 5 to SOMAXCONN (with 5, a
// burst of connections had handshakes retried a second later) and TCP_NODELAY is on (headers
// and body leave in separate writes; delayed ACKs would add ~40 ms a call).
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

  // Binds 127.0.0.1 (the configured port, or any free one) and answers the port, or why it
  // could not.
  Result<int> bind();
  // http://127.0.0.1:<port>/#token=<token>: the fragment never leaves the browser, and the page
  // keeps the token in its own sessionStorage (per port) and sends it as X-Tessaline-Token.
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
