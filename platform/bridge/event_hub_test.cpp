/*
 * Drives the hub directly, without a server: delivery to several streams, the text of a frame, and
 * closing. Waits of 0 ms poll the queue, so only the closing test needs a second thread.
 */
#include "platform/bridge/event_hub.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessaline {
namespace {

using std::chrono::milliseconds;

TEST(EventHub, EveryStreamGetsEveryFrameInOrder) {
  EventHub hub;
  auto first = hub.subscribe();
  auto second = hub.subscribe();
  hub.emit("preview://ready", Json{{"port", 4321}, {"url", "http://127.0.0.1:4321"}});
  hub.emit("preview://stopped", nullptr);
  // Each stream has its own queue: draining the first leaves the second's frames in place.
  for (auto* stream : {first.get(), second.get()}) {
    EXPECT_EQ(stream->next(milliseconds(0)),
              "event: preview://ready\ndata: {\"port\":4321,\"url\":\"http://127.0.0.1:4321\"}\n\n");
    EXPECT_EQ(stream->next(milliseconds(0)), "event: preview://stopped\ndata: null\n\n");
    EXPECT_EQ(stream->next(milliseconds(0)), std::nullopt);
  }
}

// The line break leaves as a backslash and an n, so the data stays on one line.
TEST(EventHub, AFrameIsOneEventEvenWhenThePayloadHasLineBreaks) {
  EXPECT_EQ(sse_frame("preview://log", Json{{"stream", "stdout"}, {"line", "a\nb"}}),
            "event: preview://log\ndata: {\"stream\":\"stdout\",\"line\":\"a\\nb\"}\n\n");
}

TEST(EventHub, CloseWakesWaitingStreams) {
  EventHub hub;
  auto stream = hub.subscribe();
  std::thread closer([&hub] {
    std::this_thread::sleep_for(milliseconds(20));
    hub.close();
  });
  auto started = std::chrono::steady_clock::now();
  // The hub closes after about 20 ms; returning within 30 s of a 60 s wait shows it was no
  // time-out.
  EXPECT_EQ(stream->next(std::chrono::seconds(60)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));  // woken
  closer.join();
  EXPECT_TRUE(stream->closed());
  EXPECT_TRUE(hub.subscribe()->closed());
}

}  // namespace
}  // namespace tessaline
