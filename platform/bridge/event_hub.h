// Fans events out to every open /events stream as Server-Sent Events.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/commands/event_sink.h"
#include "core/support/json.h"

namespace tessaline {

// "event: <name>\ndata: <JSON>\n\n".
std::string sse_frame(const std::string& event, const Json& payload);

class EventHub : public EventSink {
 public:
  // One open stream: the frames sent since it subscribed, in order.
  class Subscription {
   public:
    // The next frame; nothing when the wait timed out; closed() tells the hub has shut.
    std::optional<std::string> next(std::chrono::milliseconds wait);
    bool closed();

   private:
    friend class EventHub;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> frames_;
    bool closed_ = false;
  };

  std::shared_ptr<Subscription> subscribe();
  void emit(const std::string& event, const Json& payload) override;
  // Whether any stream is open (a page is listening).
  bool has_subscribers();
  // Ends every stream, now and for later subscribers.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> subscriptions_;
  bool closed_ = false;
};

}  // namespace tessaline
