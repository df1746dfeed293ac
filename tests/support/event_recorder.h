// Listens to a running app's event stream and keeps every event it sends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/support/json.h"

namespace httplib {
class Client;
}

namespace tessaline::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class EventRecorder {
 public:
  EventRecorder(int port, const std::string& token);
  ~EventRecorder();

  // The first event of that name (and, if given, matching) received so far or within timeout.
  std::optional<Json> wait_for(const std::string& name, std::chrono::seconds timeout,
                               std::function<bool(const Json&)> matches = nullptr);
  std::vector<RecordedEvent> events();

 private:
  void take(const char* data, size_t length);

  std::unique_ptr<httplib::Client> client_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<RecordedEvent> events_;
  std::string pending_;
  bool connected_ = false;
  bool stopping_ = false;
};

}  // namespace tessaline::testing
