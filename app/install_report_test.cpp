/*
 * Tests the report against a local HTTP server and the version lookup against written os-release
 * files. The fixture's handler records each POST and answers with the status a test has set, or
 * holds the answer back when hang is true. The server runs it on another thread, so the recorded
 * posts and the release flag are guarded by one mutex. Tests then look at two things: how many
 * posts arrived and what is at the marker's path.
 */
#include "app/install_report.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "core/support/file_io.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::LocalHttpServer;
using testing::read_text;
using testing::TempDir;

struct SeenPost {
  std::string body, content_type;
};

class InstallReport : public ::testing::Test {
 protected:
  void SetUp() override {
    http.server.Post("/installed", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex);
      seen.push_back({req.body, req.get_header_value("Content-Type")});
      // Waiting gives the mutex up, so posts() and TearDown can take it while a request hangs.
      // With hang false the condition holds at once and the answer goes out without delay.
      released_cv.wait(lock, [this] { return !hang || released; });
      res.status = status;
    });
    http.start();
  }
  // Lets a hanging handler go, so stopping the server does not wait for it.
  void TearDown() override {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    released_cv.notify_all();
  }

  InstallReportConfig config(const fs::path& data_dir) const {
    InstallReportConfig config;
    config.data_dir = data_dir;
    config.endpoint = http.url("/installed");
    config.version = "3.7.0";
    // A fixed file keeps the expected body the same on whatever system the tests run.
    config.os_release = folder.write("os-release", "NAME=\"Debian\"\nVERSION_ID=\"12\"\n");
    return config;
  }
  size_t posts() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  }

  TempDir folder;
  std::mutex mutex;
  std::condition_variable released_cv;
  std::vector<SeenPost> seen;
  int status = 200;
  bool hang = false;
  bool released = false;
  LocalHttpServer http;  // last: stopped before the state its handler uses goes away
};

TEST_F(InstallReport, SuccessPostsOnceAndWritesTheMarker) {
  // None of these folders exist yet, so the marker can appear only if report_install creates the
  // parents too.
  fs::path data_dir = folder.path() / "missing/parents/data";
  report_install(config(data_dir));
  EXPECT_EQ(read_text(data_dir / "install-reported"), "");
  report_install(config(data_dir));  // the marker stops the second report

  ASSERT_EQ(posts(), 1u);
  // Compares the whole text, so a renamed, added or reordered key fails the test.
  EXPECT_EQ(seen[0].body, R"({"os":"linux","osVersion":"12","version":"3.7.0"})");
  EXPECT_EQ(seen[0].content_type, "application/json");
}

TEST_F(InstallReport, OnlyA2xxAnswerWritesTheMarker) {
  struct Case {
    int status;
    // 299 and 302 lie on either side of the upper limit for success.
    bool marker;
  } cases[] = {{200, true}, {204, true}, {299, true}, {302, false}, {404, false}, {500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    status = c.status;
    // A folder for each status, as the marker written for 200 would otherwise stop all later
    // reports.
    fs::path data_dir = folder.path() / std::to_string(c.status);
    report_install(config(data_dir));
    EXPECT_EQ(anything_at(data_dir / "install-reported"), c.marker);
  }
  // Refused answers count as well: each of the six cases must have sent its post.
  EXPECT_EQ(posts(), std::size(cases));
}

TEST_F(InstallReport, EarlierStateSendsNothing) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& data_dir);
    // Tells a marker written by the report from one that was there before: only the settings case
    // ends with a regular file, while the folder and the link must be left as they are.
    bool marker_is_file;
  } cases[] = {
      // Settings from an earlier version: an upgrade, marked without a report.
      {"settings file",
       [](const fs::path& dir) { ASSERT_TRUE(write_atomic(dir / "tessaline-settings.json", "{}").ok()); },
       true},
      {"marker is a folder", [](const fs::path& dir) { fs::create_directories(dir / "install-reported"); },
       false},
      {"marker is a dangling link",
       [](const fs::path& dir) {
         fs::create_directories(dir);
         // The link's target does not exist, so a check that follows links would find nothing here
         // and send a report.
         fs::create_symlink(dir / "nowhere", dir / "install-reported");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path data_dir = folder.path() / c.name;
    c.prepare(data_dir);
    report_install(config(data_dir));
    EXPECT_TRUE(anything_at(data_dir / "install-reported"));
    EXPECT_EQ(regular_file_exists(data_dir / "install-reported"), c.marker_is_file);
  }
  // An empty data folder leaves no place for a marker, so it must send nothing either. The count
  // below covers this call and the three cases.
  report_install(config(""));
  EXPECT_EQ(posts(), 0u);
}

TEST_F(InstallReport, UnreachableEndpointWritesNoMarker) {
  InstallReportConfig unreachable = config(folder.path() / "data");
  {
    LocalHttpServer gone;
    gone.start();
    // The server lives only until the end of this block. Its address stays well formed, but
    // nothing is listening there when the report is sent.
    unreachable.endpoint = gone.url("/installed");
  }
  report_install(unreachable);
  // Looks at the folder and not just the marker: a failed report must not even create it.
  EXPECT_FALSE(anything_at(folder.path() / "data"));
}

// Takes the real 15 s time-out.
TEST_F(InstallReport, HangingServerIsAbandonedAfterTheTimeOut) {
  hang = true;
  fs::path data_dir = folder.path() / "data";
  auto started = std::chrono::steady_clock::now();
  report_install(config(data_dir));
  auto waited = std::chrono::steady_clock::now() - started;
  // The lower limit is 100 ms short of the time-out to allow for timer differences, and the upper
  // one leaves 5 seconds for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(14900));
  EXPECT_LT(waited, std::chrono::seconds(20));
  // The handler records the post before it waits, so this proves that the request arrived and only
  // the answer was missing.
  EXPECT_EQ(posts(), 1u);
  EXPECT_FALSE(anything_at(data_dir / "install-reported"));
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(InstallOs, VersionIdFromOsRelease) {
  // The expected values follow the order of the steps: unquote, repair, trim, cut. "rolling
  // release cand" is exactly 20 characters, and 25 times "é" is cut to 20 of them, which is 40
  // bytes. The invalid byte becomes the three bytes of U+FFFD, the Unicode replacement character.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string version;
  } cases[] = {
      {"double quotes", "NAME=\"Debian\"\nVERSION=\"12 (bookworm)\"\nVERSION_ID=\"12\"\n", "12"},
      {"unquoted", "VERSION_ID=22.04", "22.04"},
      {"single quotes", "VERSION_ID='3.19'\n", "3.19"},
      {"crlf line ends", "VERSION_ID=\"9\"\r\nID=x\r\n", "9"},
      {"white space inside quotes", "VERSION_ID=\" \t41 \"\n", "41"},
      {"missing key", "NAME=Arch\nBUILD_ID=rolling\n", ""},
      {"missing file", std::nullopt, ""},
      {"over 20 characters", "VERSION_ID=\"rolling release candidate 7\"\n", "rolling release cand"},
      {"characters, not bytes", "VERSION_ID=\"" + repeat("é", 25) + "\"", repeat("é", 20)},
      {"invalid UTF-8", "VERSION_ID=1\xff-2\n", "1\xEF\xBF\xBD-2"},
  };
  TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = folder.path() / c.name;
    // A case without text writes no file, so install_os gets a path where nothing exists and must
    // still answer "linux" with an empty version.
    if (c.file) folder.write(c.name, *c.file);
    InstallOs os = install_os(file);
    EXPECT_EQ(os.os, "linux");
    EXPECT_EQ(os.version, c.version);
  }
}

}  // namespace
}  // namespace tessaline
