// What every benchmark program shares: timing, medians, the printed row, running a tool.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/support/child_process.h"
#include "core/support/result.h"

namespace tessaline::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// One figure beside its reference measured in the same run; the ratio is ours / reference.
inline void print_row(const char* what, double ours, double reference, const char* unit) {
  std::printf("%-28s %12.1f %-8s reference %12.1f %-8s ratio %.2f\n", what, ours, unit, reference,
              unit, ours / reference);
}

// Runs a program to completion; answers its standard output (read to the end) when capture is
// asked for. ok_codes lists the exit codes that are not failures (ripgrep exits 1 when nothing
// matched).
inline Result<std::string> run_program(const std::vector<std::string>& argv, bool capture,
                                       const std::vector<int>& ok_codes = {0}) {
  Result<ChildProcess> started = start_process({argv, capture});
  if (!started.ok()) return Result<std::string>::Error(argv[0] + ": " + started.error());
  std::string output;
  if (capture) {
    char buffer[64 * 1024];
    ssize_t n;
    while ((n = ::read(started.value().stdout_fd, buffer, sizeof buffer)) > 0) output.append(buffer, n);
    ::close(started.value().stdout_fd);
  }
  int status = 0;
  if (::waitpid(started.value().pid, &status, 0) < 0 || !WIFEXITED(status) ||
      std::find(ok_codes.begin(), ok_codes.end(), WEXITSTATUS(status)) == ok_codes.end()) {
    return Result<std::string>::Error(argv[0] + " did not exit cleanly");
  }
  return Result<std::string>::Ok(std::move(output));
}

}  // namespace tessaline::bench
