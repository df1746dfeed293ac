// Two saves end to end: a 10 MB dropped file (JSON digits over the bridge, the decoder, the
// write) and a 20 KB entry of prose, as the editor saves it. Beside each, the same request body
// posted to a bare cpp-httplib server that only receives it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>
#include <thread>
#include <utility>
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
constexpr size_t kEntryBytes = 20 * 1000;
constexpr int kSaveRuns = 201;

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

// {"projectRoot": ..., "relativePath": ..., "content": ..., "expectedMtimeMs": null} as the
// editor sends a save: about 20 KB of prose, most of its bytes outside ASCII, which the page's
// JSON.stringify writes raw (no \u escapes) like dump() does.
std::string save_body(const std::string& root) {
  const char* const words[] = {"Größe",   "über",  "déjà",   "façade", "Ελλάδα", "λόγος",
                               "Москва",  "пример", "東京",   "日本語", "文章",   "«ça»",
                               "\"Zitat\"", "Ünïcödé", "città", "sœur",   "a",      "ß"};
  std::mt19937 random(11);
  std::string prose = "---\ntitle: Größe\n---\n";
  while (prose.size() < kEntryBytes) {
    prose += words[random() % std::size(words)];
    prose += random() % 16 == 0 ? "\n\n" : " ";
  }
  tessaline::Json args = {{"projectRoot", root},
                          {"relativePath", "blog/post.md"},
                          {"content", prose},
                          {"expectedMtimeMs", nullptr}};
  return tessaline::to_json_text(args);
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

// Posts body to both servers by turns; answers the medians, ours then the reference's.
std::pair<double, double> medians(httplib::Client& ours, httplib::Client& reference,
                                  const httplib::Headers& headers, const std::string& path,
                                  const std::string& body, int runs) {
  std::vector<double> ours_ms, reference_ms;
  for (int run = 0; run < runs; ++run) {
    ours_ms.push_back(post_ms(ours, path, headers, body));
    reference_ms.push_back(post_ms(reference, path, {}, body));
  }
  return {median(ours_ms), median(reference_ms)};
}

}  // namespace

int main() {
  tessaline::testing::TempDir project;
  project.write("src/content/blog/post.md", "x");
  std::string image_body = request_body(project.path().string(), false);
  std::string entry_body = save_body(project.path().string());

  httplib::Server bare;
  bare.set_payload_max_length(512u << 20);
  tessaline::bench::answer_uncompressed(bare);
  auto receive = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("{\"ok\":true,\"value\":" + std::to_string(req.body.size()) + "}",
                    "application/json");
  };
  bare.Post("/ipc/save_markdown_image", receive);
  bare.Post("/ipc/write_content_file", receive);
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
  auto [image_ms, image_reference_ms] =
      medians(ours, reference, headers, "/ipc/save_markdown_image", image_body, kRuns);
  auto [entry_ms, entry_reference_ms] =
      medians(ours, reference, headers, "/ipc/write_content_file", entry_body, kSaveRuns);

  std::printf("save_markdown_image of a 10 MB file (%.1f MB of JSON), optimize off, median of %d;\n",
              image_body.size() / 1e6, kRuns);
  std::printf("write_content_file of a %.1f KB entry body, mostly non-ASCII prose, median of %d\n",
              entry_body.size() / 1e3, kSaveRuns);
  std::printf("(reference: the same body posted to a bare cpp-httplib server that only receives it)\n");
  print_row("10 MB drop end to end", image_ms, image_reference_ms, "ms");
  print_row("20 KB save end to end", entry_ms, entry_reference_ms, "ms");
  bare.stop();
  bare_thread.join();
  return 0;
}
