// Where the core sends events to the interface (the bridge's event stream).
#pragma once

#include <string>

#include "core/support/json.h"

namespace tessaline {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

}  // namespace tessaline
