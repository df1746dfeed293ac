// The core's log: warnings only, where a failure must not stop the operation.
#pragma once

#include <string_view>

namespace tessaline {

// One line to standard error and to tessaline.log in the application data folder.
// Never fails: a log that cannot be written is skipped.
void log_warning(std::string_view line);

}  // namespace tessaline
