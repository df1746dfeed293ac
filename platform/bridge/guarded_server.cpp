#include "platform/bridge/guarded_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/bridge/request_rules.h"

namespace tessaline {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set by the route that read its request's body; read by the connection loop on the same
// thread once the reply is written.
thread_local bool t_body_read = false;

int to_poll_timeout(milliseconds wait) {
  return wait.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(wait.count(), 60'000));
}

// 1 when fd is ready for events, 0 on time-out, -1 on error.
int wait_for(int fd, short events, milliseconds wait) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, to_poll_timeout(wait));
    if (ready < 0 && errno == EINTR) continue;
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
  }
}

struct Address {
  std::string ip;
  int port = 0;
};

Address address_of(int fd, bool peer) {
  Address found;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                 : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0 || address.ss_family != AF_INET) return found;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  found.ip = text;
  found.port = ntohs(v4->sin_port);
  return found;
}

// Whether data is the head of an answer whose body is sure to follow in a later write: it
// announces a length above zero. (An answer to HEAD announces one and sends no body; its head
// leaves when the answer is done.)
bool is_head_with_body(std::string_view data) {
  if (data.size() > 16384 || data.rfind("HTTP/1.", 0) != 0 || data.size() < 4 ||
      data.substr(data.size() - 4) != "\r\n\r\n") {
    return false;
  }
  size_t at = data.find("\r\nContent-Length: ");
  if (at == std::string_view::npos) return false;
  at += 18;
  return at < data.size() && data[at] >= '1' && data[at] <= '9';
}

// One connection's socket, read through a buffer: the library reads header lines a byte at a
// time and bodies 4 KB at a time, and one wait and one receive per 64 KB is far cheaper. While headers are being read, every read also answers to the deadline
// for the whole header block, so a client trickling a line every few seconds is cut off.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, const ConnectionLimits& limits) : fd_(fd), limits_(limits) {}

  void expect_headers() {
    headers_deadline_ = Clock::now() + limits_.headers_within;
    reading_headers_ = true;
  }
  void headers_arrived() { reading_headers_ = false; }
  bool has_buffered_bytes() const { return begin_ < end_; }

  bool is_readable() const override {
    if (has_buffered_bytes()) return true;
    return !headers_late() && wait_for(fd_, POLLIN, read_wait()) > 0;
  }

  bool is_writable() const override {
    if (wait_for(fd_, POLLOUT, limits_.write_pause) <= 0) return false;
    // Still connected: nothing to read, or something to read (a peek, no byte taken).
    if (wait_for(fd_, POLLIN, milliseconds(0)) == 0) return true;
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (!has_buffered_bytes()) {
      if (!flush_held() || headers_late()) return -1;
      if (size >= sizeof buffer_) return receive(ptr, size);
      ssize_t got = receive(buffer_, sizeof buffer_);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    size_t n = std::min(size, end_ - begin_);
    std::copy(buffer_ + begin_, buffer_ + begin_ + n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  // An answer's head is held back while its body is sure to follow, and leaves with the body's
  // first bytes in one send: one packet and one wake-up of the client rather than two.
  ssize_t write(const char* ptr, size_t size) override {
    if (held_.empty() && is_head_with_body(std::string_view(ptr, size))) {
      held_.assign(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (held_.empty()) return send_some(ptr, size);
    iovec parts[2] = {{held_.data() + held_sent_, held_.size() - held_sent_}, {const_cast<char*>(ptr), size}};
    ssize_t sent = send_parts(parts, 2);
    if (sent < 0) return sent;
    const size_t head_left = held_.size() - held_sent_;
    if (static_cast<size_t>(sent) > head_left) {
      held_.clear();
      held_sent_ = 0;
      return sent - static_cast<ssize_t>(head_left);
    }
    // The socket took no byte of the body: the rest of the head goes first, then some of the
    // body, so the answer is never "nothing written" (which a caller may take for an error).
    held_sent_ += static_cast<size_t>(sent);
    if (!flush_held()) return -1;
    return send_some(ptr, size);
  }

  // Sends what is held back: after each answer, for one that ends with its head (an answer to
  // HEAD), and before any read.
  bool flush_held() {
    while (held_sent_ < held_.size()) {
      iovec rest{held_.data() + held_sent_, held_.size() - held_sent_};
      ssize_t sent = send_parts(&rest, 1);
      if (sent < 0) return false;
      held_sent_ += static_cast<size_t>(sent);
    }
    held_.clear();
    held_sent_ = 0;
    return true;
  }

  // The addresses never change while the connection lasts: asked of the system once.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (!peer_) peer_ = address_of(fd_, true);
    ip = peer_->ip;
    port = peer_->port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!local_) local_ = address_of(fd_, false);
    ip = local_->ip;
    port = local_->port;
  }
  socket_t socket() const override { return fd_; }

 private:
  // Checked before every read: a client that keeps sending, only slowly, never times out a
  // single wait.
  bool headers_late() const { return reading_headers_ && Clock::now() >= headers_deadline_; }

  milliseconds read_wait() const {
    if (!reading_headers_) return limits_.read_pause;
    auto left = std::chrono::duration_cast<milliseconds>(headers_deadline_ - Clock::now());
    return std::min(left, limits_.read_pause);
  }

  // Takes what has arrived; waits (within the pause allowed) only when nothing has.
  ssize_t receive(char* ptr, size_t size) {
    for (;;) {
      ssize_t got = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (headers_late() || wait_for(fd_, POLLIN, read_wait()) <= 0) return -1;
    }
  }

  // Sends what the socket takes now; waits (within the pause allowed) only when it takes none.
  ssize_t send_parts(iovec* parts, size_t count) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
      ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent >= 0) return sent;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (wait_for(fd_, POLLOUT, limits_.write_pause) <= 0) return -1;
    }
  }

  ssize_t send_some(const char* ptr, size_t size) {
    iovec part{const_cast<char*>(ptr), size};
    return send_parts(&part, 1);
  }

  int fd_;
  const ConnectionLimits& limits_;
  Clock::time_point headers_deadline_;
  bool reading_headers_ = false;
  char buffer_[65536];
  size_t begin_ = 0;
  size_t end_ = 0;
  std::string held_;  // an answer's head waiting for its body
  size_t held_sent_ = 0;
  mutable std::optional<Address> peer_;  // asked of the system at the first use
  mutable std::optional<Address> local_;
};

// A thread for every connection, made when no idle one is waiting, up to a cap: a fixed pool
// lets a few hundred silent connections hold every thread. Beyond a small core, a thread idle
// for a while ends, so a burst does not leave hundreds of threads behind. An ending thread
// cannot join itself: it leaves its handle for the next one that ends (or shutdown) to join,
// so at most one ended thread waits unjoined.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(const ConnectionLimits& limits)
      : max_threads_(limits.max_threads), core_threads_(limits.core_threads), idle_end_(limits.thread_idle_end) {}

  void enqueue(std::function<void()> job) override {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < max_threads_) {
      // The thread starts under the lock, so its handle is in place before it can look.
      threads_.emplace_back();
      auto self = std::prev(threads_.end());
      *self = std::thread([this, self] { work(self); });
    } else {
      wake_.notify_one();
    }
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // Threads that had ended are joined last: the one left unjoined may still be joining its
    // predecessor.
    for (;;) {
      std::thread next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!threads_.empty()) {
          next = std::move(threads_.front());
          threads_.pop_front();
        } else {
          next = std::move(ended_);
        }
      }
      if (!next.joinable()) return;
      next.join();
    }
  }

 private:
  using Threads = std::list<std::thread>;

  void work(Threads::iterator self) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      bool woken = wake_.wait_for(lock, idle_end_, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (!woken) {
        if (threads_.size() <= core_threads_) continue;
        end(self, lock);
        return;
      }
      if (jobs_.empty()) return;  // stopping, and nothing left to serve
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  // Takes the calling thread out of the pool and joins the one that ended before it.
  void end(Threads::iterator self, std::unique_lock<std::mutex>& lock) {
    std::thread previous = std::move(ended_);
    ended_ = std::move(*self);
    threads_.erase(self);
    lock.unlock();
    if (previous.joinable()) previous.join();
  }

  const size_t max_threads_;
  const size_t core_threads_;
  const std::chrono::milliseconds idle_end_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  Threads threads_;     // the threads that serve, idle or not
  std::thread ended_;   // the thread that ended last, not joined yet
  size_t idle_ = 0;
  bool stopping_ = false;
};

// Ends a connection whose client may still be sending a body nobody read. Closing with
// unread bytes makes the kernel reset the connection, and a reset can wipe the answer
// before the client reads it; so the answer is finished first and a little more input is
// read and dropped (bounded in bytes and time) before closing.
void close_after_unread_body(int fd) {
  ::shutdown(fd, SHUT_WR);
  char sink[16384];
  size_t dropped = 0;
  auto end = Clock::now() + milliseconds(1000);
  while (dropped < (4u << 20) && Clock::now() < end) {
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (wait_for(fd, POLLIN, left) <= 0) break;
    ssize_t got = ::recv(fd, sink, sizeof sink, 0);
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
}

}  // namespace

std::optional<std::string_view> header_if_present(const httplib::Request& req, const char* name) {
  auto found = req.headers.find(name);
  if (found == req.headers.end()) return std::nullopt;
  return std::string_view(found->second);
}

bool request_announces_body(const httplib::Request& req) {
  return announces_body(header_if_present(req, "Content-Length"),
                        header_if_present(req, "Transfer-Encoding"));
}

void mark_request_body_read() { t_body_read = true; }

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  new_task_queue = [limits = limits_] { return new ConnectionThreads(limits); };
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  ConnectionStream stream(sock, limits_);
  bool answered = false;
  bool body_left_unread = false;
  for (size_t count = limits_.max_requests_per_connection; count > 0; --count) {
    // Waits for the next request in short slices so a stopping server is noticed.
    bool ready = stream.has_buffered_bytes();
    for (auto end = Clock::now() + limits_.keep_alive_idle; !ready && Clock::now() < end;) {
      if (svr_sock_ == INVALID_SOCKET) break;
      int waited = wait_for(sock, POLLIN, milliseconds(100));
      if (waited < 0) break;
      ready = waited > 0;
    }
    if (!ready || svr_sock_ == INVALID_SOCKET) break;

    stream.expect_headers();
    t_body_read = false;
    bool understood = false;  // the request line and headers parsed
    bool had_body = false;
    bool closed_by_client = false;
    answered = process_request(stream, count == 1, closed_by_client, [&](httplib::Request& req) {
      stream.headers_arrived();
      understood = true;
      had_body = request_announces_body(req);
    });
    if (!stream.flush_held()) answered = false;
    // After a request that could not be parsed, what follows it cannot be trusted to start
    // the next one: the library stops at a bad request line, leaving its headers unread.
    body_left_unread = !understood || (had_body && !t_body_read);
    if (!answered || closed_by_client || body_left_unread) break;
  }
  if (body_left_unread) close_after_unread_body(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return answered;
}

}  // namespace tessaline
