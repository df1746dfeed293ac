// The real tessaline binary, started for a test and spoken to over its bridge.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "core/support/json.h"
#include "tests/support/temp_dir.h"

namespace httplib {
class Client;
}

namespace tessaline::testing {

// The Accept-Encoding header WebKit and Chromium send with every request.
constexpr const char* kBrowserAcceptEncoding = "gzip, deflate, br";

struct HttpReply {
  int status = 0;  // 0 when the request failed to get any reply
  std::string body;
  Json json() const;  // the body parsed; discarded JSON when it is not JSON
};

class RunningApp {
 public:
  // Starts TESSALINE_BIN (or build/bin/tessaline) with --serve --port 0 --no-open and extra
  // arguments, with its data and config folders in a fresh temporary folder. Without serve
  // it may open its desktop window (when DISPLAY names a display). data_files (name, text)
  // are written into its application data folder before it starts.
  explicit RunningApp(const std::vector<std::string>& extra_args = {}, bool serve = true,
                      const std::vector<std::pair<std::string, std::string>>& data_files = {});
  ~RunningApp();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& token() const { return token_; }
  const std::string& url_line() const { return url_line_; }

  // POST /ipc/<command> with the token header and a JSON body.
  HttpReply call(const std::string& command, const Json& args = Json::object());
  // Any request: method, path, body and headers as given (no token added).
  HttpReply request(const std::string& method, const std::string& path, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers);

  // After the process restarted itself: reads the address it printed again.
  void follow_restart();
  // Sends a signal and waits for the process; answers its exit status (or -1).
  int stop(int signal_number);
  // Waits for the process to end by itself; answers its exit status, or -1 when it ended by
  // a signal or is still running after timeout (it is then killed).
  int wait_exit(std::chrono::milliseconds timeout);
  // The application data folder the process uses.
  std::filesystem::path data_dir() const;

 private:
  TempDir home_;
  void adopt_url_line();

  pid_t pid_ = -1;
  int stdout_fd_ = -1;  // kept open: a restarted process prints its address again
  int port_ = 0;
  std::string token_;
  std::string url_line_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace tessaline::testing
