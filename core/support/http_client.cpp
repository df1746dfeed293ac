/*
 * Runs one blocking HTTP exchange per call on a curl handle of its own and boils the outcome down
 * to a response or a single message. http_request sets the options and hands curl a Transfer on
 * its stack; during curl_easy_perform, on_body_bytes fills that Transfer and may abort. Afterwards
 * the flags left there, together with curl's code, decide which message is returned. Calls share
 * nothing here but the one-time curl set-up.
 */
#include "core/support/http_client.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tessaline {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;

// What the write callback collects while the answer arrives.
struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* curl = nullptr;
  std::string body;
  int64_t received = 0;
  // curl reports an abort from the callback as a plain write error whatever the cause, so these
  // two flags carry the cause out to http_request.
  bool too_large = false;
  bool callback_failed = false;
};

// Returning anything but size * count makes curl abort the transfer.
size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const HttpRequest& request = *transfer->request;
  size_t length = size * count;
  transfer->received += static_cast<int64_t>(length);
  // Counted even when the body is discarded, so the limit holds there too. A body of exactly
  // max_body_bytes passes: with a limit of 10, byte 10 is accepted and byte 11 aborts.
  if (transfer->received > request.max_body_bytes) {
    transfer->too_large = true;
    return 0;
  }
  // Nothing may unwind through curl's C frames.
  try {
    if (request.read_body) transfer->body.append(data, length);
    if (request.on_progress) {
      // curl answers -1 when the server declared no length, which becomes nullopt; a declared 0
      // stays a real total.
      curl_off_t declared = -1;
      curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      std::optional<int64_t> total;
      if (declared >= 0) total = declared;
      request.on_progress(transfer->received, total);
    }
  } catch (...) {
    transfer->callback_failed = true;
    return 0;
  }
  return length;
}

// The host part of url for messages, or the whole text when it does not parse.
std::string host_of(const char* url) {
  std::string host = url;
  CURLU* parsed = curl_url();
  if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  return host;
}

// Only Content-Type, when asked for: curl's default Accept, Expect and form type are removed.
HeaderList request_headers(const HttpRequest& request) {
  // A name with a colon and no value tells curl to drop that header, not to send it empty.
  curl_slist* list = curl_slist_append(nullptr, "Accept:");
  list = curl_slist_append(list, "Expect:");
  if (!request.content_type.empty()) {
    list = curl_slist_append(list, ("Content-Type: " + request.content_type).c_str());
  } else if (request.method == "POST") {
    list = curl_slist_append(list, "Content-Type:");
  }
  return HeaderList(list);
}

}  // namespace

void http_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpResponse> http_request(const HttpRequest& request) {
  // The comparison is exact, so "get" is refused before curl is touched.
  if (request.method != "GET" && request.method != "POST") {
    return Result<HttpResponse>::Error("Unsupported HTTP method: " + request.method);
  }
  http_global_init();
  CurlHandle curl(curl_easy_init());
  HeaderList headers = request_headers(request);
  if (curl == nullptr || headers == nullptr) {
    return Result<HttpResponse>::Error("Could not reach " + host_of(request.url.c_str()) +
                                       ": the HTTP client could not start");
  }
  Transfer transfer;
  transfer.request = &request;
  transfer.curl = curl.get();
  char error_text[CURL_ERROR_SIZE] = "";

  CURL* handle = curl.get();
  // curl_easy_setopt is variadic and converts nothing: each number must already have the type its
  // option reads, hence the 1L literals and the casts.
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from name look-ups on threads
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count() * 1000));
  // Refuses a declared length over the limit before the body arrives; on_body_bytes covers answers
  // that declare none.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body_bytes);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  if (request.method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // The explicit size lets the body hold zero bytes, where curl would otherwise stop at the
    // first. curl keeps only the pointer to the body, so request must stay unchanged until the
    // transfer ends.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  }

  CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    // After a redirect the host that failed is the last one tried.
    char* last_url = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &last_url);
    std::string host = host_of(last_url != nullptr ? last_url : request.url.c_str());
    // An answer can be refused in two places: by the callback, seen in the flag, or by curl from
    // the declared length, seen in the code.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      return Result<HttpResponse>::Error("The answer from " + host + " is larger than " +
                                         std::to_string(request.max_body_bytes) + " bytes.");
    }
    if (transfer.callback_failed) {
      return Result<HttpResponse>::Error("Could not take in the answer from " + host + ".");
    }
    std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return Result<HttpResponse>::Error("Could not reach " + host + ": " + reason);
  }
  // curl writes a long through this pointer, so the variable can't be an int.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  HttpResponse response;
  response.status = static_cast<int>(status);
  response.body = std::move(transfer.body);
  return Result<HttpResponse>::Ok(std::move(response));
}

}  // namespace tessaline
