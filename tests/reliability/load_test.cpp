// Sustained mixed load on a project of 10,000 entries from two clients: every call answers
// without error, and the process's memory and open descriptors stay bounded. The figures are
// printed; TESSALINE_LOAD_SECONDS sets the duration (make soak runs a minute).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <httplib.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int load_seconds() {
  const char* configured = std::getenv("TESSALINE_LOAD_SECONDS");
  return configured != nullptr ? std::max(1, std::atoi(configured)) : 10;
}

long resident_kib(pid_t pid) {
  std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

long open_descriptors(pid_t pid) {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    ++count;
  }
  return count;
}

struct Tally {
  std::atomic<long> calls{0};
  std::atomic<long> failures{0};
  std::atomic<long> conflicts{0};
};

// One client: list, read, save with the stamp it read, search; over and over until the end.
void run_client(const RunningApp& app, const std::string& root, int client, Clock::time_point end,
                Tally& tally) {
  httplib::Client http("127.0.0.1", app.port());
  http.set_read_timeout(120, 0);
  httplib::Headers headers = {{"X-Tessaline-Token", app.token()},
                              {"Host", "127.0.0.1:" + std::to_string(app.port())}};
  auto call = [&](const std::string& command, const Json& args) {
    auto reply = http.Post(("/ipc/" + command).c_str(), headers, to_json_text(args), "application/json");
    ++tally.calls;
    Json body = reply ? Json::parse(reply->body, nullptr, false) : Json();
    if (!reply || reply->status != 200 || body.is_discarded() || body["ok"] != true) {
      ++tally.failures;
      return Json();
    }
    return body["value"];
  };
  for (int i = 0; Clock::now() < end; ++i) {
    std::string path = "c" + std::to_string((i * 7 + client) % 50) + "/entry" +
                       std::to_string((i * 13 + client * 100) % 200) + ".md";
    switch (i % 8) {
      case 0:
        call("list_content_entries", {{"projectRoot", root}});
        break;
      case 7:
        call("project_search", {{"projectRoot", root}, {"query", "needle " + std::to_string(i % 10)},
                                {"caseSensitive", false}, {"wholeWord", false}, {"useRegex", false}});
        break;
      default: {
        Json parts = call("read_content_file", {{"projectRoot", root}, {"relativePath", path}});
        if (!parts.is_object()) break;
        Json saved = call("write_content_file",
                          {{"projectRoot", root}, {"relativePath", path},
                           {"content", "---\ntitle: t\n---\n\nSaved by " + std::to_string(client) + " at " +
                                           std::to_string(i) + ", needle " + std::to_string(i % 10) + "\n"},
                           {"expectedMtimeMs", parts["mtimeMs"]}});
        // When the two clients meet on one entry, the later save is a conflict answer, not an error.
        if (saved.is_object() && saved["conflict"] == true) ++tally.conflicts;
      }
    }
  }
}

TEST(Load, TwoClientsOnTenThousandEntriesStayBounded) {
  TempDir project;
  for (int c = 0; c < 50; ++c) {
    for (int e = 0; e < 200; ++e) {
      project.write("src/content/c" + std::to_string(c) + "/entry" + std::to_string(e) + ".md",
                    "---\ntitle: Entry " + std::to_string(e) + "\n---\n\nSome text of the entry.\n");
    }
  }
  RunningApp app;
  std::string root = project.path().string();
  ASSERT_EQ(app.call("tessaline_session_init", {{"projectRoot", root}}).json()["ok"], true);
  // Warm up once, so caches and thread pools count in the baseline, not as growth.
  ASSERT_EQ(app.call("list_content_entries", {{"projectRoot", root}}).json()["ok"], true);
  long rss_before = resident_kib(app.pid());
  long fds_before = open_descriptors(app.pid());

  Tally tally;
  auto end = Clock::now() + std::chrono::seconds(load_seconds());
  std::thread first(run_client, std::cref(app), root, 0, end, std::ref(tally));
  std::thread second(run_client, std::cref(app), root, 1, end, std::ref(tally));
  first.join();
  second.join();
  long rss_after = resident_kib(app.pid());
  long fds_after = open_descriptors(app.pid());

  std::printf("load: %ld calls in %d s (%ld save conflicts), RSS %ld -> %ld KiB, descriptors %ld -> %ld\n",
              tally.calls.load(), load_seconds(), tally.conflicts.load(), rss_before, rss_after,
              fds_before, fds_after);
  EXPECT_EQ(tally.failures.load(), 0);
  EXPECT_GT(tally.calls.load(), 100);
  EXPECT_LE(fds_after, fds_before + 4) << "descriptors leak";
  EXPECT_LT(rss_after - rss_before, 64 * 1024) << "memory grows under load";
}

}  // namespace
}  // namespace tessaline::testing
