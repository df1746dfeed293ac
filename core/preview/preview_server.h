// The project's development server: checks, a free port, `npm run dev`, its output as events,
// and the wait for its port to answer.
//
// The server is `npm run dev -- --port <p> --host 127.0.0.1` in a process group of its own,
// standard input inherited. Two reader threads forward its output line by line as
// preview://log (a line that is not UTF-8 ends that stream's reader only); a watcher thread
// tries the port every 0.3 s (0.5 s connect time-out) for 30 s, then sends preview://ready and
// opens the address in the web browser, or preview://error and stops its own server. Events
// go through the shared EventSink, which outlives the command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/commands/event_sink.h"
#include "core/preview/needs_install.h"
#include "core/preview/preview_manager.h"
#include "core/support/result.h"

namespace tessaline {

constexpr uint16_t kFirstPreviewPort = 4321;
constexpr uint16_t kLastPreviewPort = 4421;

struct PreviewAddress {
  uint16_t port = 0;
  std::string url;  // http://127.0.0.1:<port>
};

// Starts the dev server of the project (stopping a running one first) and answers its address
// at once; readiness, output and a time-out arrive later as events. The threads it starts
// share the manager and the event sink, so both outlive the call. A refusal for missing
// dependencies is marked in *failure when given.
Result<PreviewAddress> preview_start(std::shared_ptr<PreviewManager> manager,
                                     std::shared_ptr<EventSink> events,
                                     std::string_view project_root,
                                     PreviewFailure* failure = nullptr);

// Stops the server, if any, and announces preview://stopped either way.
void preview_stop(PreviewManager& manager, EventSink& events);

// The first port from 4321 to 4421 that can be bound on 127.0.0.1, or none.
std::optional<uint16_t> find_free_preview_port();

}  // namespace tessaline
