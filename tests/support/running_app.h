// The real tessaline binary, started for a test and spoken to over its bridge.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/support/json.h"
#include "tests/support/temp_dir.h"

namespace httplib {
class Client;
}

namespace tessaline::testing {

struct HttpReply {
  int status = 0;  // 0 when the request failed to get any reply
  std::string body;
  Json json() const;  // the body parsed; discarded JSON when it is not JSON
};

class RunningApp {
 public:
  // Starts TESSALINE_BIN (or build/bin/tessaline) with --serve --port 0 --no-open and extra
  // arguments, with its data and config folders in a fresh temporary folder.
  explicit RunningApp(const std::vector<std::string>& extra_args = {});
  ~RunningApp();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::string& url_line() const { return url_line_; }

  // POST /ipc/<command> with the token header and a JSON body.
  HttpReply call(const std::string& command, const Json& args = Json::object());
  // Any request: method, path, body and headers as given (no token added).
  HttpReply request(const std::string& method, const std::string& path, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers);

  // Sends a signal and waits for the process; answers its exit status (or -1).
  int stop(int signal_number);

 private:
  TempDir home_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::string url_line_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace tessaline::testing
