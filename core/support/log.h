// The core's log: warnings only, where a failure must not stop the operation. Only the
// warnings the behaviour names are logged (today "history snapshot: ..." and "history before
// replace: ...").
#pragma once

#include <string_view>

namespace tessaline {

// One line to standard error ("tessaline: <line>"), and the line after its UTC time
// ("2026-12-15T12:00:00Z <line>") appended to tessaline.log in the application data folder.
// Never fails: a log that cannot be written is skipped.
void log_warning(std::string_view line);

}  // namespace tessaline
