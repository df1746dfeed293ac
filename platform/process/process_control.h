// The running program itself: where its executable is, and starting it afresh.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

// The executable this process runs, read once at start-up: after an update has replaced the
// file, the system would name the old one as deleted.
Result<std::filesystem::path> current_executable();

// Replaces this process (execv) with a fresh run of executable with the same arguments (argv[0]
// included): the pid stays, and the new run prints a new address and token. Answers only when
// that fails.
Status restart_process(const std::filesystem::path& executable, const std::vector<std::string>& argv);

}  // namespace tessaline
