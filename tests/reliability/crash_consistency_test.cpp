// Killing Tessaline (SIGKILL) at random moments while it saves, replaces or moves entries to
// the trash never loses a word: every file holds one whole version, old or new, and the
// safety nets' own files stay readable. TESSALINE_CRASH_ROUNDS sets the kills per operation
// (make soak runs many more than make test).
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include <httplib.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int rounds() {
  const char* configured = std::getenv("TESSALINE_CRASH_ROUNDS");
  return configured != nullptr ? std::max(1, std::atoi(configured)) : 100;
}

// Calls one command after another on its own connection until a call fails (the process
// is gone) or it is told to stop.
class CallLoop {
 public:
  using NextCall = std::function<std::pair<std::string, Json>(int)>;

  CallLoop(RunningApp& app, NextCall next) : client_("127.0.0.1", app.port()) {
    client_.set_read_timeout(30, 0);
    headers_ = {{"X-Tessaline-Token", app.token()}, {"Host", "127.0.0.1:" + std::to_string(app.port())}};
    thread_ = std::thread([this, next] {
      for (int i = 0; !stop_; ++i) {
        auto [command, args] = next(i);
        auto reply = client_.Post(("/ipc/" + command).c_str(), headers_, to_json_text(args), "application/json");
        if (!reply) return;
        started_ = true;
      }
    });
  }
  ~CallLoop() {
    stop_ = true;
    thread_.join();
  }
  bool started() const { return started_; }

 private:
  httplib::Client client_;
  httplib::Headers headers_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::thread thread_;
};

class CrashConsistency : public ::testing::Test {
 protected:
  std::string root() const { return project.path().string(); }
  fs::path content(const std::string& relative) const { return project.path() / "src/content" / relative; }

  // Starts the app, lets the loop run for a random moment and kills the process mid-work.
  void run_and_kill(const CallLoop::NextCall& next) {
    RunningApp app;
    {
      CallLoop loop(app, next);
      std::uniform_int_distribution<int> delay_ms(5, 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
      app.stop(SIGKILL);
    }
  }

  // Every JSON file the safety nets keep still parses.
  void expect_metadata_readable() {
    fs::path meta = project.path() / ".tessaline";
    if (!fs::exists(meta)) return;
    for (const auto& entry : fs::recursive_directory_iterator(meta)) {
      if (entry.path().extension() != ".json") continue;
      std::string text = read_text(entry.path());
      ASSERT_FALSE(Json::parse(text, nullptr, false).is_discarded()) << entry.path() << ": " << text;
    }
  }

  TempDir project;
  std::mt19937 random{20261215};
};

// A text of about 200 KB, so a save takes long enough to be cut in the middle.
std::string version_text(int version) {
  std::string line = "---\ntitle: Version " + std::to_string(version) + "\n---\n\n";
  while (line.size() < 200000) line += "Paragraph of version " + std::to_string(version) + ".\n";
  return line;
}

TEST_F(CrashConsistency, SaveLeavesTheOldOrTheNewText) {
  fs::path file = project.write("src/content/blog/post.md", version_text(0));
  std::set<std::string> written = {version_text(0)};
  int next_version = 1;
  for (int round = 0; round < rounds(); ++round) {
    int first = next_version;
    for (int i = 0; i < 50; ++i) written.insert(version_text(first + i));
    run_and_kill([&, first](int i) {
      return std::pair<std::string, Json>{"write_content_file",
                                          {{"projectRoot", root()},
                                           {"relativePath", "blog/post.md"},
                                           {"content", version_text(first + i % 50)},
                                           {"expectedMtimeMs", nullptr}}};
    });
    next_version += 50;
    std::string now = read_text(file);
    ASSERT_TRUE(written.count(now) == 1) << "round " << round << ": a mixed or empty file of "
                                         << now.size() << " bytes";
    expect_metadata_readable();
  }
}

TEST_F(CrashConsistency, ReplaceLeavesEachFileWhole) {
  std::vector<std::string> paths;
  std::string alpha(40000, 'a');
  alpha = "---\ntitle: t\n---\n\n" + alpha + " alpha\n";
  std::string beta = alpha.substr(0, alpha.size() - 6) + "beta\n";
  for (int i = 0; i < 20; ++i) {
    paths.push_back("docs/page" + std::to_string(i) + ".md");
    project.write("src/content/" + paths.back(), alpha);
  }
  for (int round = 0; round < rounds(); ++round) {
    run_and_kill([&](int i) {
      bool forth = i % 2 == 0;
      return std::pair<std::string, Json>{"project_replace_in_files",
                                          {{"projectRoot", root()},
                                           {"query", forth ? "alpha" : "beta"},
                                           {"replacement", forth ? "beta" : "alpha"},
                                           {"caseSensitive", true},
                                           {"wholeWord", false},
                                           {"useRegex", false},
                                           {"paths", paths}}};
    });
    for (const std::string& path : paths) {
      std::string now = read_text(content(path));
      ASSERT_TRUE(now == alpha || now == beta) << "round " << round << ": " << path << " holds "
                                               << now.size() << " bytes";
    }
    expect_metadata_readable();
  }
}

TEST_F(CrashConsistency, TrashKeepsTheEntryInPlaceOrInTheTrash) {
  const std::string text = "---\ntitle: Keep me\n---\n\nEvery word.\n";
  project.write("src/content/notes/keep.md", text);
  for (int round = 0; round < rounds(); ++round) {
    run_and_kill([&](int i) -> std::pair<std::string, Json> {
      if (i % 2 == 0) {
        return {"delete_content_file", {{"projectRoot", root()}, {"relativePath", "notes/keep.md"}}};
      }
      // Restore whatever the trash holds (the id is only known from the listing).
      std::string id;
      fs::path trash = project.path() / ".tessaline/trash";
      if (fs::exists(trash)) {
        for (const auto& item : fs::directory_iterator(trash)) id = item.path().filename().string();
      }
      return {"restore_from_trash", {{"projectRoot", root()}, {"trashId", id}}};
    });
    int copies = fs::exists(content("notes/keep.md")) && read_text(content("notes/keep.md")) == text ? 1 : 0;
    fs::path trash = project.path() / ".tessaline/trash";
    if (fs::exists(trash)) {
      for (const auto& item : fs::directory_iterator(trash)) {
        if (read_text(item.path() / "content.md") == text) ++copies;
      }
    }
    ASSERT_GE(copies, 1) << "round " << round << ": the entry is gone";
    expect_metadata_readable();
    // Start the next round from a clean state: the entry in place, the trash empty.
    if (!fs::exists(content("notes/keep.md"))) project.write("src/content/notes/keep.md", text);
    fs::remove_all(trash);
  }
}

}  // namespace
}  // namespace tessaline::testing
