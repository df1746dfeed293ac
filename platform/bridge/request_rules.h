// Which requests the bridge serves: only those from its own loopback address and page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// Host must be exactly 127.0.0.1:<port> or localhost:<port>; anything else may be a
// DNS-rebinding page reaching the loopback port under a foreign name.
bool host_allowed(std::string_view host, int port);

// A request without Origin is not cross-site; with one, it must be the bridge's own address.
bool origin_allowed(const std::optional<std::string>& origin, int port);

// What the bridge knows of a request once its headers are in, before any body is read.
struct RequestHead {
  std::string_view method;
  std::string_view path;  // decoded, without the query
  std::string_view host;
  std::optional<std::string> origin;
  std::string_view header_token;                 // X-Tessaline-Token
  std::optional<std::string_view> query_token;   // ?token=
  std::optional<std::string_view> content_length;
  std::optional<std::string_view> transfer_encoding;
  std::optional<std::string_view> content_encoding;
};

struct BridgeIdentity {
  int port = 0;
  std::string_view token;
  std::function<bool(std::string_view)> knows_command;
};

// How a request is answered without running anything.
struct Refusal {
  int status = 0;
  std::string message;   // the envelope's error
  std::string allow;     // 405: the method that is served
  std::string location;  // 302: where to go
};

// Whether a request with these headers carries a body: chunks, or a length above zero.
bool announces_body(const std::optional<std::string_view>& content_length,
                    const std::optional<std::string_view>& transfer_encoding);

// The answer to a request that must not reach a route, or nothing when it may. Only a
// command call with the right token gets as far as its body; a Cookie never counts (a browser
// sends a 127.0.0.1 cookie to every port there, so any other local server would get it).
// In order: 403 for a foreign Host or Origin, for /ipc/ without the token in
// X-Tessaline-Token, for /events without it there or in ?token=; then for /ipc/ 405 unless
// POST, 404 for an unknown command, 400 for a transfer encoding other than chunked or a length
// with chunks, 415 for a compressed body; for /events 405 unless GET; elsewhere 405 unless
// GET or HEAD, 400 for a GET with a body, and / with ?token= (the old address form) a 302 to
// /#token=<token>, 403 for a wrong one.
std::optional<Refusal> refusal_of(const RequestHead& head, const BridgeIdentity& bridge);

}  // namespace tessaline
