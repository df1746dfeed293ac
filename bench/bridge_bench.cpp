// Round trips of a trivial command over the bridge, beside a bare cpp-httplib server that
// answers the same bytes without the token check, queue or dispatcher.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench/bench_support.h"
#include "tests/support/running_app.h"

namespace {

using tessaline::bench::Clock;
using tessaline::bench::print_row;

// Sends one small command many times over a kept-alive loopback connection and reports calls per
// second and two latency percentiles. The same loop runs against a bare server on a thread of this
// process and then against the app, which also gets a token header, so the gap between the columns
// is what the app adds. The bare server must be bound before its port is used, and stopped before
// its thread is joined.
struct Figures {
  double calls_per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
};

Figures measure(int port, const httplib::Headers& headers, int calls) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_default_headers({{"Accept-Encoding", tessaline::testing::kBrowserAcceptEncoding}});
  const std::string path = "/ipc/shell_app_version";
  // A tenth of the calls go first, unchecked and outside the timings: 2,000 for the default
  // 20,000.
  for (int i = 0; i < calls / 10; ++i) client.Post(path, headers, "{}", "application/json");
  std::vector<double> latencies;
  latencies.reserve(calls);
  Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    Clock::time_point before = Clock::now();
    auto reply = client.Post(path, headers, "{}", "application/json");
    if (!reply || reply->status != 200) {
      std::fprintf(stderr, "call %d failed\n", i);
      std::exit(1);
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(latencies.begin(), latencies.end());
  // Positions in the sorted samples: with 20,000 calls the p50 is element 10,000 and the p99
  // element 19,800.
  return {calls / seconds, latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]};
}


}  // namespace

int main(int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 20000;

  httplib::Server bare;
  bare.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // The warm-up and timed calls of a default run make 22,000 posts, so the client reconnects about
  // every 1,000 of them.
  bare.set_keep_alive_max_count(1000);
  bare.set_tcp_nodelay(true);
  tessaline::bench::answer_uncompressed(bare);
  bare.Post("/ipc/shell_app_version", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true,"value":{"name":"Tessaline","version":"3.7.0"}})",
                    "application/json");
  });
  // Binding on this thread makes the system's choice of port known before the server thread
  // starts.
  int bare_port = bare.bind_to_any_port("127.0.0.1");
  std::thread bare_thread([&bare] { bare.listen_after_bind(); });

  tessaline::testing::RunningApp app;
  httplib::Headers headers = {{"X-Tessaline-Token", app.token()}};

  Figures reference = measure(bare_port, {}, calls);
  Figures ours = measure(app.port(), headers, calls);

  std::printf("Bridge round trips, %d keep-alive calls of shell_app_version\n", calls);
  std::printf("(reference: bare cpp-httplib loopback server answering the same bytes)\n");
  print_row("round trips per second", ours.calls_per_second, reference.calls_per_second, "calls/s");
  print_row("latency p50", ours.p50_us, reference.p50_us, "us");
  print_row("latency p99", ours.p99_us, reference.p99_us, "us");

  // Makes listen_after_bind return; without it the join below would wait for good.
  bare.stop();
  bare_thread.join();
  return 0;
}
