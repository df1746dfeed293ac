/*
 * Starts and stops the project's dev server. preview_start does its checks, port search and
 * process start on the caller's thread, then leaves three detached threads behind: two forward
 * output and one waits for the port to answer. These threads hold shared pointers to what they
 * use, so they may outlast the call. The manager owns the running process, and the generation it
 * hands out ties the waiting thread to its own start, so a late time-out cannot stop a newer
 * server.
 */
#include "core/preview/preview_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/preview/links.h"
#include "core/preview/node_project.h"
#include "core/support/child_process.h"
#include "core/support/file_io.h"
#include "core/support/json.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

// A socket closed when it goes out of scope.
struct Socket {
  // Negative when socket() failed, which the destructor skips. A copy would close the same
  // descriptor twice, so a Socket stays in the scope that made it.
  int fd;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// Port and address must be in network byte order, hence htons and htonl.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Tries the port by really binding and listening on it. The socket closes on return, which leaves
// the port for npm to take. Failing to get a socket counts as not free.
bool port_is_free(uint16_t port) {
  Socket socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0) return false;
  sockaddr_in address = loopback(port);
  return ::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         ::listen(socket.fd, 1) == 0;
}

// One connection attempt with a time-out; the connection is closed at once.
bool port_answers(uint16_t port, int timeout_ms) {
  // Non-blocking, so that connect returns at once with EINPROGRESS and poll sets the limit on the
  // wait.
  Socket socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (socket.fd < 0) return false;
  sockaddr_in address = loopback(port);
  if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd wait{socket.fd, POLLOUT, 0};
  // Zero is a time-out and -1 an error; both count as no answer, and the caller simply tries again
  // later.
  if (::poll(&wait, 1, timeout_ms) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // A refused connection wakes poll too, so only SO_ERROR tells whether the connection was made.
  return ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Forwards a stream of the server line by line as preview://log. A line that is not UTF-8
// ends this reader (the other stream's reader goes on).
void read_output(int fd, const char* stream, std::shared_ptr<EventSink> events) {
  // Holds the unfinished line between reads, since a read can stop anywhere, even inside a
  // character.
  std::string pending;
  char buffer[8192];
  auto emit_line = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Checked on whole lines only, so a character split across two reads is not taken for invalid
    // text.
    if (!is_valid_utf8(line)) return false;
    events->emit("preview://log", Json{{"stream", stream}, {"line", std::string(line)}});
    return true;
  };
  bool reading = true;
  while (reading) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!pending.empty()) emit_line(pending);  // a last line without a line feed
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!emit_line(std::string_view(pending).substr(start, end - start))) {
        // The break leaves only the inner loop; this flag ends the outer one.
        reading = false;
        break;
      }
    }
    // Drops the lines already sent: with "ab\ncd" pending, "ab" is sent, start becomes 3 and "cd"
    // waits for the next read.
    pending.erase(0, start);
  }
  ::close(fd);
}

constexpr std::chrono::seconds kReadinessDeadline{30};
constexpr int kConnectTimeoutMs = 500;
constexpr std::chrono::milliseconds kReadinessPause{300};

// Waits for the server's port to answer: ready, or after 30 s an error and the server stopped
// (only if it is still this start's server).
void watch_readiness(std::shared_ptr<PreviewManager> manager, std::shared_ptr<EventSink> events,
                     PreviewAddress address, uint64_t generation) {
  using Clock = std::chrono::steady_clock;
  // A steady clock, so changes to the system time neither shorten nor stretch the wait.
  Clock::time_point deadline = Clock::now() + kReadinessDeadline;
  for (;;) {
    // Checked only between attempts, so a round begun just before 30 s can add 0.5 s of connecting
    // and 0.3 s of pause before the error is sent.
    if (Clock::now() > deadline) {
      events->emit("preview://error", Json{{"message", "Preview server did not respond within 30s."}});
      manager->kill_generation(generation);
      return;
    }
    if (port_answers(address.port, kConnectTimeoutMs)) {
      events->emit("preview://ready", Json{{"port", address.port}, {"url", address.url}});
      open_in_browser(address.url);
      return;
    }
    std::this_thread::sleep_for(kReadinessPause);
  }
}

// The checks of a start, in order; answers the canonical project root.
Result<fs::path> check_project(std::string_view project_root, PreviewFailure* failure) {
  using Checked = Result<fs::path>;
  Result<fs::path> canonical = canonical_node_project(project_root);
  if (!canonical.ok()) return canonical;
  const fs::path& root = canonical.value();
  if (!regular_file_exists(root / "package.json")) {
    return Checked::Error("This folder has no package.json \xE2\x80\x94 not a Node project.");
  }
  Result<std::string> text = read_utf8_file(root / "package.json");
  if (!text.ok()) return Checked::Error("Could not read package.json: " + text.error());
  Result<SortedJson> package = parse_json(text.value());
  if (!package.ok()) return Checked::Error("Invalid package.json: " + package.error());
  const SortedJson& json = package.value();
  // The order matters: each test guards the lookup after it. A dev script of only blanks counts as
  // missing.
  bool has_dev = json.is_object() && json.contains("scripts") && json["scripts"].is_object() &&
                 json["scripts"].contains("dev") && json["scripts"]["dev"].is_string() &&
                 !trim_whitespace(json["scripts"]["dev"].get<std::string>()).empty();
  if (!has_dev) return Checked::Error("package.json has no `dev` script.");
  // Any item in node_modules counts, even one that cannot be read.
  std::error_code error;
  fs::directory_iterator modules(root / "node_modules", error);
  // A missing or unreadable node_modules sets error, and an empty one equals the end iterator;
  // both mean not installed.
  if (error || modules == fs::directory_iterator()) {
    // Set for this refusal alone, so a caller can tell it from the others without reading the
    // message.
    if (failure != nullptr) failure->needs_install = true;
    return Checked::Error(std::string(kNeedsInstallPrefix) +
                          " Dependencies are not installed (no node_modules). Run npm install in "
                          "this project folder, or use Install dependencies in the header.");
  }
  return Checked::Ok(root);
}

}  // namespace

std::optional<uint16_t> find_free_preview_port() {
  // The counter is wider than a port: with a last port of 65535, a uint16_t would wrap to 0 and
  // the loop would not end.
  for (uint32_t port = kFirstPreviewPort; port <= kLastPreviewPort; ++port) {
    if (port_is_free(static_cast<uint16_t>(port))) return static_cast<uint16_t>(port);
  }
  return std::nullopt;
}

Result<PreviewAddress> preview_start(std::shared_ptr<PreviewManager> manager,
                                     std::shared_ptr<EventSink> events,
                                     std::string_view project_root,
                                     PreviewFailure* failure) {
  using Started = Result<PreviewAddress>;
  // Done before anything is stopped, so a refused start leaves a running server alone.
  Result<fs::path> root = check_project(project_root, failure);
  if (!root.ok()) return root.status();
  // Stopping comes before the port search, so the old server's port can be found again. Asking
  // first also clears away a server that has already ended.
  if (manager->is_running().running) manager->kill();

  std::optional<uint16_t> port = find_free_preview_port();
  // The literal is split because the digits of 4421 would otherwise be read as part of the hex
  // escape.
  if (!port) return Started::Error("No free port found in 4321\xE2\x80\x93" "4421.");
  ProcessSpec spec;
  // The bare "--" ends npm's own options; what follows goes to the dev script. The host matches
  // the address that the port checks use.
  spec.argv = {"npm", "run", "dev", "--", "--port", std::to_string(*port), "--host", "127.0.0.1"};
  spec.capture_stdout = true;
  spec.capture_stderr = true;
  spec.working_dir = root.value().string();
  spec.stdin_mode = StdinMode::kInherit;
  // The manager stops the server with killpg on the child's pid, which works only if the child
  // leads its own group.
  spec.new_process_group = true;
  Result<ChildProcess> child = start_process(spec);
  if (!child.ok()) {
    return Started::Error("Failed to start `npm run dev`: " + child.error() +
                          ". Make sure Node.js and npm are installed and on PATH.");
  }
  // Each reader takes over its descriptor and closes it when done.
  std::thread(read_output, child.value().stdout_fd, "stdout", events).detach();
  std::thread(read_output, child.value().stderr_fd, "stderr", events).detach();
  // Comes before the watcher, which needs the generation. It also stops a server that another
  // start registered since the check above.
  uint64_t generation = manager->set(child.value().pid, *port);
  PreviewAddress address{*port, "http://127.0.0.1:" + std::to_string(*port)};
  std::thread(watch_readiness, manager, events, address, generation).detach();
  return Started::Ok(address);
}

void preview_stop(PreviewManager& manager, EventSink& events) {
  // Returns only once the server has been reaped, so the event follows its actual end.
  manager.kill();
  events.emit("preview://stopped", nullptr);
}

}  // namespace tessaline
