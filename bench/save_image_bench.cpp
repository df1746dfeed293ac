// A 10 MB dropped file end to end: JSON digits over the bridge, the decoder, the write. Beside
// it, the same request body posted to a bare cpp-httplib server that only receives it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench/bench_support.h"
#include "tests/support/running_app.h"

namespace {

using tessaline::bench::Clock;
using tessaline::bench::median;
using tessaline::bench::print_row;
constexpr size_t kImageBytes = 10 * 1000 * 1000;
constexpr int kRuns = 5;


// {"projectRoot": ..., "bytes": [...]} as the interface sends it.
std::string request_body(const std::string& root, bool optimize) {
  std::mt19937 random(7);
  std::string body = "{\"projectRoot\":\"" + root +
                      "\",\"relativeContentPath\":\"blog/post.md\",\"fileName\":\"photo.jpg\","
                      "\"optimize\":" + (optimize ? "true" : "false") + ",\"bytes\":[";
  body.reserve(kImageBytes * 4);
  for (size_t i = 0; i < kImageBytes; ++i) {
    body += std::to_string(random() % 256);
    body += i + 1 < kImageBytes ? "," : "]}";
  }
  return body;
}

double post_ms(httplib::Client& client, const std::string& path, const httplib::Headers& headers,
               const std::string& body) {
  Clock::time_point start = Clock::now();
  auto reply = client.Post(path, headers, body, "application/json");
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!reply || reply->status != 200 || reply->body.find("\"ok\":true") == std::string::npos) {
    std::fprintf(stderr, "call failed: %s\n", reply ? reply->body.c_str() : "no reply");
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main() {
  tessaline::testing::TempDir project;
  project.write("src/content/blog/post.md", "x");
  std::string body = request_body(project.path().string(), false);

  httplib::Server bare;
  bare.set_payload_max_length(512u << 20);
  tessaline::bench::answer_uncompressed(bare);
  bare.Post("/ipc/save_markdown_image", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("{\"ok\":true,\"value\":" + std::to_string(req.body.size()) + "}",
                    "application/json");
  });
  int bare_port = bare.bind_to_any_port("127.0.0.1");
  std::thread bare_thread([&bare] { bare.listen_after_bind(); });

  tessaline::testing::RunningApp app;
  httplib::Client ours("127.0.0.1", app.port());
  httplib::Client reference("127.0.0.1", bare_port);
  for (auto* client : {&ours, &reference}) {
    client->set_read_timeout(120, 0);
    client->set_write_timeout(120, 0);
    client->set_default_headers({{"Accept-Encoding", tessaline::testing::kBrowserAcceptEncoding}});
  }
  httplib::Headers headers = {{"X-Tessaline-Token", app.token()}};
  std::vector<double> ours_ms, reference_ms;
  for (int run = 0; run < kRuns; ++run) {
    ours_ms.push_back(post_ms(ours, "/ipc/save_markdown_image", headers, body));
    reference_ms.push_back(post_ms(reference, "/ipc/save_markdown_image", {}, body));
  }
  std::printf("save_markdown_image of a 10 MB file (%.1f MB of JSON), optimize off, median of %d\n",
              body.size() / 1e6, kRuns);
  std::printf("(reference: the same body posted to a bare cpp-httplib server that only receives it)\n");
  print_row("10 MB drop end to end", median(ours_ms), median(reference_ms), "ms");
  bare.stop();
  bare_thread.join();
  return 0;
}
