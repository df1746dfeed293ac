#include "tests/support/running_app.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "core/support/child_process.h"

namespace tessaline::testing {
namespace {

std::string binary_path() {
  const char* configured = std::getenv("TESSALINE_BIN");
  return configured != nullptr ? configured : "build/bin/tessaline";
}

// Reads one line from fd, byte by byte so nothing after it is consumed.
std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// How long a process is given to end after a signal before it is killed and the stop fails.
constexpr std::chrono::seconds kSignalGrace{30};

// waitpid's answer once the child has ended (or waiting failed), or 0 when it is still running
// at the deadline.
pid_t waited_within(pid_t pid, int* status, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pid_t waited = ::waitpid(pid, status, WNOHANG);
    if (waited != 0) return waited;
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

Json HttpReply::json() const { return Json::parse(body, nullptr, false); }

RunningApp::RunningApp(const std::vector<std::string>& extra_args, bool serve,
                       const std::vector<std::pair<std::string, std::string>>& data_files) {
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    ::setenv(name, home_.mkdir(name).c_str(), 1);
  }
  for (const auto& [name, text] : data_files) {
    home_.write(std::filesystem::path("XDG_DATA_HOME/com.tessaline.editor") / name, text);
  }
  ProcessSpec spec{{binary_path(), "--port", "0", "--no-open"}, true};
  if (serve) spec.argv.insert(spec.argv.begin() + 1, "--serve");
  spec.argv.insert(spec.argv.end(), extra_args.begin(), extra_args.end());
  Result<ChildProcess> started = start_process(spec);
  if (!started.ok()) throw std::runtime_error(spec.argv[0] + ": " + started.error());
  pid_ = started.value().pid;
  stdout_fd_ = started.value().stdout_fd;
  adopt_url_line();
}

void RunningApp::follow_restart() { adopt_url_line(); }

void RunningApp::adopt_url_line() {
  url_line_ = read_line(stdout_fd_);
  // http://127.0.0.1:<port>/#token=<token>
  const std::string prefix = "http://127.0.0.1:";
  size_t slash = url_line_.find('/', prefix.size());
  size_t token_at = url_line_.find("/#token=");
  if (url_line_.rfind(prefix, 0) != 0 || slash == std::string::npos || token_at == std::string::npos) {
    stop(SIGKILL);
    throw std::runtime_error("unexpected first line: " + url_line_);
  }
  port_ = std::stoi(url_line_.substr(prefix.size(), slash - prefix.size()));
  token_ = url_line_.substr(token_at + 8);
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_read_timeout(60, 0);
  client_->set_tcp_nodelay(true);
  // What browsers send: an answer compressed on the fly would show in every figure and test.
  client_->set_default_headers({{"Accept-Encoding", kBrowserAcceptEncoding}});
}

RunningApp::~RunningApp() {
  if (pid_ > 0) stop(SIGKILL);
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

HttpReply RunningApp::call(const std::string& command, const Json& args) {
  return request("POST", "/ipc/" + command, to_json_text(args), {{"X-Tessaline-Token", token_}});
}

HttpReply RunningApp::request(const std::string& method, const std::string& path,
                              const std::string& body,
                              const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.body = body;
  bool has_host = false;
  for (const auto& [name, value] : headers) {
    request.set_header(name, value);
    has_host = has_host || name == "Host";
  }
  if (!has_host) request.set_header("Host", "127.0.0.1:" + std::to_string(port_));
  if (!body.empty()) request.set_header("Content-Type", "application/json");
  httplib::Result result = client_->send(request);
  if (!result) return {};
  return {result->status, result->body};
}

int RunningApp::stop(int signal_number) {
  if (pid_ <= 0) return -1;
  client_.reset();
  ::kill(pid_, signal_number);
  int status = 0;
  pid_t waited = waited_within(pid_, &status, kSignalGrace);
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds back a signal that lands as a thread starts to wait until that wait
  // returns, which for an idle loop is never; a second one is delivered.
  if (waited == 0) {
    ::kill(pid_, signal_number);
    waited = waited_within(pid_, &status, kSignalGrace);
  }
#endif
  if (waited == 0) {
    // A stop that hangs fails the test rather than the whole run.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  if (waited < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunningApp::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop(SIGKILL);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  pid_ = -1;
  client_.reset();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path RunningApp::data_dir() const {
  return home_.path() / "XDG_DATA_HOME" / "com.tessaline.editor";
}

}  // namespace tessaline::testing
