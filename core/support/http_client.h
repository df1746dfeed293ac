// The one HTTP client (libcurl): a request in, a status and body or one message out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/support/result.h"

namespace tessaline {

struct HttpRequest {
  std::string method = "GET";          // "GET" or "POST"
  std::string url;                     // http:// or https:// only
  std::string body;                    // POST body
  std::string content_type;            // sent as Content-Type when not empty; no other headers
  std::chrono::seconds timeout{15};    // the whole request, connection included
  int64_t max_body_bytes = 512 << 20;  // larger answers are refused
  // Called as bytes arrive; total is nullopt when the server sent no length. Optional.
  std::function<void(int64_t downloaded, std::optional<int64_t> total)> on_progress;
  bool read_body = true;  // false: the answer body is discarded
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

// Any status the server answers is a response; failing to get one (no connection, name lookup,
// TLS, time-out, answer too large) is the message "Could not reach <host>: <reason>" or
// "The answer from <host> is larger than <n> bytes.". GET follows up to 5 redirects, over
// http and https only; POST follows none.
Result<HttpResponse> http_request(const HttpRequest& request);

// libcurl's process-wide set-up. Idempotent and thread-safe; http_request calls it too, so
// calling it early only moves the cost to start-up.
void http_global_init();

}  // namespace tessaline
