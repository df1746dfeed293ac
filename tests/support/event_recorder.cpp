/*
 * A background thread reads the event stream and hands each chunk to take(), which cuts it into
 * events and wakes the waiting callers. One mutex guards the events, the unfinished text and both
 * flags.
 */
#include "tests/support/event_recorder.h"

#include <httplib.h>

namespace tessaline::testing {

EventRecorder::EventRecorder(int port, const std::string& token)
    : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  client_->set_read_timeout(3600, 0);
  // Started in the body because the thread uses members declared after reader_, which must exist
  // first.
  reader_ = std::thread([this, token] {
    client_->Get("/events?token=" + token, [this](const char* data, size_t length) {
      take(data, length);
      std::lock_guard<std::mutex> lock(mutex_);
      return !stopping_;
    });
  });
  // Events sent before the stream is open would be missed: wait for its first bytes.
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return connected_; });
}

EventRecorder::~EventRecorder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Called without the lock, which the reader's callback also takes; stopping ends the blocked
  // read so that the join can return.
  client_->stop();
  reader_.join();
}

void EventRecorder::take(const char* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = true;
  pending_.append(data, length);
  // A chunk may end inside a frame; the rest stays in pending_ until its blank line arrives.
  for (size_t end; (end = pending_.find("\n\n")) != std::string::npos;) {
    std::string frame = pending_.substr(0, end);
    pending_.erase(0, end + 2);
    if (frame.rfind("event: ", 0) != 0) continue;  // heartbeats and comments
    size_t data_at = frame.find("\ndata: ");
    // In "event: saved\ndata: {}", data_at is 12: the name is the 5 characters from 7, the payload
    // starts at 19.
    RecordedEvent event{frame.substr(7, data_at - 7),
                        Json::parse(frame.substr(data_at + 7), nullptr, false)};
    events_.push_back(std::move(event));
  }
  arrived_.notify_all();
}

std::optional<Json> EventRecorder::wait_for(const std::string& name, std::chrono::seconds timeout,
                                            std::function<bool(const Json&)> matches) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<Json> found;
  // Searches from the oldest event each time and consumes none. The matcher runs under the lock,
  // so it must not call this recorder.
  arrived_.wait_for(lock, timeout, [&] {
    for (const RecordedEvent& event : events_) {
      if (event.name == name && (!matches || matches(event.payload))) {
        found = event.payload;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<RecordedEvent> EventRecorder::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

}  // namespace tessaline::testing
