#include "platform/bridge/bridge_server.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>

#include <httplib.h>

#include "core/support/os_error.h"
#include "platform/bridge/embedded_ui.h"
#include "platform/bridge/guarded_server.h"
#include "platform/bridge/request_rules.h"
#include "platform/bridge/token.h"

namespace tessaline {
namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr size_t kMaxBodyBytes = 512u << 20;  // image bytes arrive as JSON arrays
constexpr const char* kBodyTooLarge = "The request body is larger than 512 MiB.";
constexpr const char* kJsonType = "application/json";

void reply_json(Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJsonType);
}

void reply_failure(Response& res, int status, const std::string& message) {
  reply_json(res, status, encode_reply(CommandReply::Failure(message)));
}

// The reply of one call, handed from the main loop to the waiting server thread.
class ReplySlot {
 public:
  void fill(CommandReply reply) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (filled_) return;
      reply_ = std::move(reply);
      filled_ = true;
    }
    wake_.notify_one();
  }
  // The reply, encoded on the server thread: the main loop only runs the command.
  std::string wait_encoded() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return filled_; });
    return encode_reply(reply_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  CommandReply reply_;
  bool filled_ = false;
};

// Rides along with a queued call: if the loop drops the call at shutdown, the caller still
// gets an answer instead of waiting forever.
class DroppedCallAnswer {
 public:
  explicit DroppedCallAnswer(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  DroppedCallAnswer(const DroppedCallAnswer&) = delete;
  DroppedCallAnswer& operator=(const DroppedCallAnswer&) = delete;
  ~DroppedCallAnswer() { slot_->fill(CommandReply::Failure("Tessaline is shutting down.")); }

 private:
  std::shared_ptr<ReplySlot> slot_;
};

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The page runs and loads nothing but its own files and may not be framed by another page (a
// framed page would be signed in). Images may also come from the web (an image field previews
// its address) and styles may be inline (the editor writes its own style sheets).
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; frame-ancestors 'none'; img-src 'self' data: blob: https: http:; "
    "style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'; form-action 'self'";

// Headers every answer carries.
void set_protective_headers(const Request& req, Response& res) {
  if (res.has_header("Content-Security-Policy")) return;  // set before routing already
  res.set_header("Content-Security-Policy", kContentSecurityPolicy);
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  if (starts_with(req.path, "/ipc/")) res.set_header("Cache-Control", "no-store");
}

// The library compresses every answer a client accepts compressed, and has no setting to turn
// that off. On loopback compression only costs time (brotli took 2.2 s for the main script), so
// the request forgets what it accepts before any route runs. The request belongs to the
// server's own connection, so the cast changes nothing a caller owns.
void never_compress(const Request& req) {
  const_cast<Request&>(req).headers.erase("Accept-Encoding");
}

RequestHead head_of(const Request& req) {
  RequestHead head;
  head.method = req.method;
  head.path = req.path;
  head.host = header_if_present(req, "Host").value_or("");
  if (req.has_header("Origin")) head.origin = req.get_header_value("Origin");
  head.header_token = header_if_present(req, "X-Tessaline-Token").value_or("");
  auto query_token = req.params.find("token");
  if (query_token != req.params.end()) head.query_token = query_token->second;
  head.content_length = header_if_present(req, "Content-Length");
  head.transfer_encoding = header_if_present(req, "Transfer-Encoding");
  head.content_encoding = header_if_present(req, "Content-Encoding");
  return head;
}

// A command's body into body, counted as it arrives whether it comes with a length or in
// chunks; or why it was not read whole.
std::optional<Refusal> read_body(const Request& req, const httplib::ContentReader& read_content,
                                 std::string& body) {
  const Refusal too_large_refusal{413, kBodyTooLarge, "", ""};
  bool chunked = req.has_header("Transfer-Encoding");
  uint64_t announced = 0;
  if (!chunked) {
    std::string length = req.get_header_value("Content-Length");
    if (length.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), announced);
    if (error != std::errc() || end != length.data() + length.size()) {
      return Refusal{400, "The request body length is not a number.", "", ""};
    }
    if (announced > kMaxBodyBytes) return too_large_refusal;
    if (announced == 0) return std::nullopt;
  }
  // Room for the JSON parser's padding, so the body is never copied to add it.
  body.reserve(static_cast<size_t>(announced) + kCommandBodyPadding);
  bool too_large = false;
  bool whole = read_content([&](const char* data, size_t length) {
    if (length > kMaxBodyBytes - body.size()) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  if (too_large) return too_large_refusal;
  if (!whole) return Refusal{400, "The request body could not be read.", "", ""};
  return std::nullopt;
}

}  // namespace

BridgeServer::BridgeServer(BridgeConfig config, const CommandTable& commands, MainLoop& loop,
                           std::shared_ptr<EventHub> events)
    : config_(std::move(config)),
      commands_(commands),
      loop_(loop),
      events_(events),
      context_{events},
      server_(std::make_unique<GuardedServer>()) {
  server_->set_payload_max_length(kMaxBodyBytes);
  server_->set_keep_alive_max_count(1000);
  // An idle keep-alive connection is only checked for shutdown when its wait ends, so stopping
  // takes up to this long; the default 5 s made closing the window visibly slow.
  server_->set_keep_alive_timeout(1);
  // Headers and body leave in separate writes; without this, delayed ACKs add ~40 ms a call.
  server_->set_tcp_nodelay(true);
  // The library listens with a backlog of 5: a burst of connections (a page opening, a busy
  // client) overflows it and each refused handshake is retried a second later. Remember the
  // listening socket so bind() can widen the backlog.
  server_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listen_socket_ = sock;
  });
  // The library answers an oversized body with a bare 413; callers get the envelope instead.
  server_->set_error_handler([](const Request& req, Response& res) {
    never_compress(req);
    set_protective_headers(req, res);
    if (res.status == 413) reply_failure(res, 413, kBodyTooLarge);
  });
  // Whatever a route throws becomes the envelope; the library would put the exception's text
  // in a response header.
  server_->set_exception_handler([](const Request& req, Response& res, std::exception_ptr) {
    set_protective_headers(req, res);
    res.set_header("Connection", "close");
    reply_failure(res, 500, "The request could not be handled.");
  });
}

BridgeServer::~BridgeServer() { stop(); }

Result<int> BridgeServer::bind() {
  errno = 0;
  int port = config_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                               : (server_->bind_to_port("127.0.0.1", config_.port) ? config_.port
                                                                                   : -1);
  if (port < 0) {
    std::string message = "Could not listen on 127.0.0.1:" + std::to_string(config_.port);
    if (errno != 0) message += ": " + os_error_text(errno);
    return Result<int>::Error(message);
  }
  config_.port = port;
  if (listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);  // Linux takes a new backlog
  install_routes();
  return Result<int>::Ok(port);
}

std::string BridgeServer::url() const {
  return "http://127.0.0.1:" + std::to_string(config_.port) + "/#token=" + config_.token;
}

void BridgeServer::start() {
  listener_ = std::thread([this] { server_->listen_after_bind(); });
}

void BridgeServer::stop() {
  events_->close();
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

void BridgeServer::install_routes() {
  // Every request passes here first, right after its headers: foreign hosts and origins,
  // missing tokens, unknown commands and wrong methods are answered before any body is read.
  server_->set_pre_routing_handler([this](const Request& req, Response& res) {
    never_compress(req);
    set_protective_headers(req, res);
    BridgeIdentity identity{config_.port, config_.token, [this](std::string_view name) {
                              return commands_.find(std::string(name)) != nullptr;
                            }};
    std::optional<Refusal> refusal = refusal_of(head_of(req), identity);
    if (!refusal) return HandlerResponse::Unhandled;
    if (refusal->status == 302) {
      res.set_redirect(refusal->location);
    } else {
      if (!refusal->allow.empty()) res.set_header("Allow", refusal->allow);
      reply_failure(res, refusal->status, refusal->message);
    }
    // The body stays unread; the connection ends with this answer.
    if (request_announces_body(req)) res.set_header("Connection", "close");
    return HandlerResponse::Handled;
  });

  server_->Post(R"(/ipc/(.*))", [this](const Request& req, Response& res,
                                       const httplib::ContentReader& read_content) {
    std::string name = req.matches[1];
    const CommandHandler* handler = commands_.find(name);
    if (handler == nullptr) return reply_failure(res, 404, "Unknown command: " + name);
    std::string body;
    if (std::optional<Refusal> unread = read_body(req, read_content, body)) {
      res.set_header("Connection", "close");
      return reply_failure(res, unread->status, unread->message);
    }
    mark_request_body_read();
    Result<Json> parsed = parse_command_arguments(body);
    if (!parsed.ok()) return reply_failure(res, 400, parsed.error());
    Json args = std::move(parsed.value());
    if (on_first_call_) std::call_once(first_call_once_, on_first_call_);

    auto slot = std::make_shared<ReplySlot>();
    auto dropped = std::make_shared<DroppedCallAnswer>(slot);
    MainLoop::Task call = [this, handler, name, args = std::move(args), slot, dropped] {
      slot->fill(dispatch(*handler, name, args, context_));
    };
    if (commands_.thread_of(name) == CommandThread::kAny) {
      loop_.run_here_or_post(std::move(call));
    } else {
      loop_.post(std::move(call));
    }
    dropped.reset();
    reply_json(res, 200, slot->wait_encoded());
  });

  server_->Get("/events", [this](const Request&, Response& res) {
    auto subscription = events_->subscribe();
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream", [subscription](size_t offset, httplib::DataSink& sink) {
          if (subscription->closed()) {
            sink.done();
            return true;
          }
          if (offset == 0) return sink.write(": connected\n\n", 13);
          // Wakes at least once a second: the heartbeat write notices a closed connection.
          std::optional<std::string> frame = subscription->next(std::chrono::seconds(1));
          std::string data = frame ? *frame : ":\n\n";
          return sink.write(data.data(), data.size());
        });
  });

  // The interface, from the table compiled into the program: an exact path or nothing, so no
  // request reaches a file of the system. HEAD requests come here too, answered without body.
  server_->Get(R"(/.*)", [](const Request& req, Response& res) {
    std::string_view path = req.path == "/" ? "index.html" : std::string_view(req.path).substr(1);
    if (const EmbeddedFile* file = find_embedded_file(path)) {
      res.set_content(file->bytes.data(), file->bytes.size(), std::string(file->content_type));
      return;
    }
    res.status = 404;
    if (req.path == "/") {
      res.set_content("The interface was not built into this executable. Build it with: make build\n",
                      "text/plain; charset=utf-8");
    }
  });
}

}  // namespace tessaline
