/*
 * Decides from a request's headers alone whether it may go on to a route. Host and Origin are
 * checked for every path; then the path selects one of three rule sets: command calls, the event
 * stream, or everything else. The first rule that fails gives the answer, so the order of the
 * checks decides which status a caller sees.
 */
#include "platform/bridge/request_rules.h"

#include "platform/bridge/token.h"

namespace tessaline {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr clamps the length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

Refusal forbidden() { return {403, "Forbidden", "", ""}; }

// A command call's body: a plain length or plain chunks, never both (a request the library
// and a proxy could split differently), and never compressed (a small body could inflate
// past any limit).
std::optional<Refusal> body_framing_refusal(const RequestHead& head) {
  if (head.transfer_encoding && *head.transfer_encoding != "chunked") {
    return Refusal{400, "Only chunked transfer encoding is accepted.", "", ""};
  }
  if (head.transfer_encoding && head.content_length) {
    return Refusal{400, "A request cannot carry both a length and chunks.", "", ""};
  }
  if (head.content_encoding && *head.content_encoding != "identity") {
    return Refusal{415, "Request bodies are accepted uncompressed only.", "", ""};
  }
  return std::nullopt;
}

}  // namespace

bool host_allowed(std::string_view host, int port) {
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool origin_allowed(const std::optional<std::string>& origin, int port) {
  if (!origin) return true;
  std::string suffix = ":" + std::to_string(port);
  return *origin == "http://127.0.0.1" + suffix || *origin == "http://localhost" + suffix;
}

bool announces_body(const std::optional<std::string_view>& content_length,
                    const std::optional<std::string_view>& transfer_encoding) {
  // The length is compared as text: "0" announces no body, while "5" and even "00" do.
  return transfer_encoding.has_value() || (content_length && *content_length != "0");
}

std::optional<Refusal> refusal_of(const RequestHead& head, const BridgeIdentity& bridge) {
  if (!host_allowed(head.host, bridge.port) || !origin_allowed(head.origin, bridge.port)) {
    return forbidden();
  }
  if (starts_with(head.path, "/ipc/")) {
    // The token comes before the method and the name, so a caller without it gets the same 403 for
    // known and unknown commands and cannot probe which exist.
    if (!tokens_equal(bridge.token, head.header_token)) return forbidden();
    if (head.method != "POST") return Refusal{405, "Commands are called with POST.", "POST", ""};
    // Skips the five characters of "/ipc/": "/ipc/known" gives "known".
    std::string_view name = head.path.substr(5);
    if (!bridge.knows_command(name)) return Refusal{404, "Unknown command: " + std::string(name), "", ""};
    return body_framing_refusal(head);
  }
  if (head.path == "/events") {
    bool by_query = head.query_token && tokens_equal(bridge.token, *head.query_token);
    // Either place is enough: a wrong query token does not refuse a request whose header token is
    // right. Query tokens are accepted here because a browser's EventSource cannot set headers.
    if (!by_query && !tokens_equal(bridge.token, head.header_token)) return forbidden();
    if (head.method != "GET") return Refusal{405, "The event stream is read with GET.", "GET", ""};
    return std::nullopt;
  }
  if (head.method != "GET" && head.method != "HEAD") return Refusal{405, "Only GET is served here.", "GET, HEAD", ""};
  if (announces_body(head.content_length, head.transfer_encoding)) return Refusal{400, "A GET request has no body.", "", ""};
  // Only the root path looks at a query token; on other pages it is ignored.
  if (head.path == "/" && head.query_token) {
    // The old address form: the token moves into the fragment, which never leaves the browser.
    if (!tokens_equal(bridge.token, *head.query_token)) return forbidden();
    return Refusal{302, "", "", "/#token=" + std::string(bridge.token)};
  }
  return std::nullopt;
}

}  // namespace tessaline
