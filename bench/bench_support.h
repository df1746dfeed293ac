// What every benchmark program shares: timing, medians, the printed row, running a tool or a
// corpus generator, failing, reading a command's value.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/support/child_process.h"
#include "core/support/result.h"
#include "tests/support/running_app.h"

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

// Thrown rather than exiting, so temporary folders and the app are cleaned up on the way out;
// each benchmark's main reports it.
[[noreturn]] inline void fail(const std::string& message) { throw std::runtime_error(message); }

// run_program, with a failure ending the benchmark.
inline std::string run_or_fail(const std::vector<std::string>& argv, bool capture,
                               const std::vector<int>& ok_codes = {0}) {
  Result<std::string> output = run_program(argv, capture, ok_codes);
  if (!output.ok()) fail(output.error());
  return output.value();
}

// Runs one of the corpus generators of bench/ with python3.
inline void run_bench_script(const std::string& script, std::vector<std::string> args) {
  // Next to this header when built in place; else relative to the repository root.
  std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / script;
  if (!std::filesystem::exists(path)) path = std::filesystem::path("bench") / script;
  args.insert(args.begin(), {"python3", path.string()});
  run_or_fail(args, false);
}

// The value of a command that succeeded; fails otherwise. Parse replies outside timed parts.
inline Json value_of(const std::string& command, const testing::HttpReply& reply) {
  Json body = reply.json();
  if (reply.status != 200 || !body.is_object() || body.value("ok", false) != true) {
    fail(command + " failed: " + std::to_string(reply.status) + " " + reply.body.substr(0, 300));
  }
  return body["value"];
}

// Makes a bare reference server answer plainly, as the bridge does: the library would
// otherwise compress every answer the benchmark's browser-like client accepts compressed.
inline void answer_uncompressed(httplib::Server& server) {
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

}  // namespace tessaline::bench
