/*
 * Each emit builds one frame and appends a copy to the queue of every live subscription, where
 * next() takes it out. The hub holds weak pointers only, so a stream leaves by dropping its
 * shared_ptr. The hub's mutex is taken before a subscription's, never the reverse; keep that order
 * or emit and next() could deadlock.
 */
#include "platform/bridge/event_hub.h"

#include <algorithm>

namespace tessaline {

std::string sse_frame(const std::string& event, const Json& payload) {
  // to_json_text never emits a line break, so the payload fits one data line.
  return "event: " + event + "\ndata: " + to_json_text(payload) + "\n\n";
}

std::optional<std::string> EventHub::Subscription::next(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before sleeping, so a wait of 0 still returns a queued frame.
  wake_.wait_for(lock, wait, [this] { return closed_ || !frames_.empty(); });
  // Tests the queue, not closed_: frames queued before close() are still delivered.
  if (frames_.empty()) return std::nullopt;
  std::string frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

bool EventHub::Subscription::closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
  auto subscription = std::make_shared<Subscription>();
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) {
    // Needs no subscription lock, as no other thread has the pointer yet.
    subscription->closed_ = true;
  } else {
    subscriptions_.push_back(subscription);
  }
  return subscription;
}

bool EventHub::has_subscribers() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(subscriptions_, [](const auto& weak) { return weak.expired(); });
  return !subscriptions_.empty();
}

void EventHub::emit(const std::string& event, const Json& payload) {
  std::string frame = sse_frame(event, payload);
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(subscriptions_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : subscriptions_) {
    if (auto subscription = weak.lock()) {
      {
        std::lock_guard<std::mutex> inner(subscription->mutex_);
        subscription->frames_.push_back(frame);
      }
      // Notified after the inner lock is released, so the woken reader need not wait for it.
      subscription->wake_.notify_one();
    }
  }
}

void EventHub::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (const auto& weak : subscriptions_) {
    if (auto subscription = weak.lock()) {
      {
        std::lock_guard<std::mutex> inner(subscription->mutex_);
        subscription->closed_ = true;
      }
      subscription->wake_.notify_all();
    }
  }
  subscriptions_.clear();
}

}  // namespace tessaline
