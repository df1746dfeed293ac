// The HTTP server under the bridge, with the limits the library lacks: a client has a few
// seconds to send its headers, every connection gets a thread of its own at once (idle and
// half-sent connections cannot starve real calls; threads beyond a few end once idle), and a connection whose request body was
// not read whole is closed rather than read as the next request.
//
// Such a connection (a body refused, unknown or cut off, a line or headers that did not parse)
// ends after its answer and a bounded drain of what the client still sends (1 s, 4 MiB):
// closing with unread bytes makes the kernel reset the connection, which can wipe the answer.
// An ending thread cannot join itself, so it leaves its handle for the next one that ends
// (or shutdown) to join: at most one ended thread waits unjoined, and nothing runs detached.
// The socket is read through a 64 KB buffer: the library reads header lines a byte at a time.
// An answer's head that announces a body is held back and leaves with the body's first bytes in
// one send (the library writes them apart; on loopback that is a second packet and a second
// wake-up of the page); an answer that ends with its head (to HEAD) sends it when it is done.
// Reads and writes try the socket first and wait on it only when it is not ready.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include <httplib.h>

namespace tessaline {

struct ConnectionLimits {
  std::chrono::milliseconds headers_within{5000};   // from the first byte to the blank line
  std::chrono::milliseconds keep_alive_idle{1000};  // waiting for the next request
  std::chrono::milliseconds read_pause{5000};       // longest silence inside a body
  std::chrono::milliseconds write_pause{5000};
  size_t max_requests_per_connection = 1000;
  size_t max_threads = 1024;  // beyond that, connections wait for a free thread
  size_t core_threads = 8;    // kept however long they idle; the others end
  std::chrono::milliseconds thread_idle_end{5000};
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {});

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionLimits limits_;
};

// The value of a request header, or nothing when it is absent (an empty value is present).
std::optional<std::string_view> header_if_present(const httplib::Request& req, const char* name);

// Whether the request announced a body (a length above zero, or chunks).
bool request_announces_body(const httplib::Request& req);

// Called by a route once it has read its request's body to the end: the connection may then
// carry another request. Without it, a request that announced a body ends its connection.
void mark_request_body_read();

}  // namespace tessaline
