// The preview server through the real binary, with a real `npm run dev` running a small node
// HTTP server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/event_recorder.h"
#include "tests/support/fake_browser.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A dev server that writes its pid, prints to both streams and listens on --port, or behaves
// as the file `mode` says: never (never listens), crash (exits soon), bad-stderr.
constexpr const char* kServerScript = R"(
const http = require('http');
const fs = require('fs');
const args = process.argv.slice(2);
const port = Number(args[args.indexOf('--port') + 1]);
const mode = fs.existsSync('mode') ? fs.readFileSync('mode', 'utf8').trim() : 'serve';
fs.writeFileSync('pid-' + port, String(process.pid));
console.log('starting on ' + port + ' host ' + args[args.indexOf('--host') + 1]);
console.error('warming up');
if (mode === 'bad-stderr') {
  // The reader of this stream stops at the bad line and closes its end: later writes fail.
  process.stderr.on('error', () => {});
  process.stderr.write(Buffer.from([0xff, 0x0a]));
  process.stderr.write('stderr after bad line\n');
  setTimeout(() => console.log('stdout goes on'), 500);
}
if (mode === 'crash') setTimeout(() => process.exit(1), 300);
if (mode === 'never') setInterval(() => {}, 1000);
else http.createServer((q, r) => r.end('ok')).listen(port, '127.0.0.1', () => console.log('listening'));
)";

// Signal 0 delivers nothing and only asks whether the pid exists. ESRCH alone counts as gone: a
// process that may not be signalled (EPERM) is still there, and so is one that has exited but was
// not yet reaped by its parent.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Holds a loopback port so the preview has to take another.
struct TakenPort {
  explicit TakenPort(uint16_t port) : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // bound is true only when both calls succeed; it is false when something else already holds
    // the port.
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
  }
  ~TakenPort() { ::close(fd); }
  int fd;
  bool bound;
};

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("package.json", R"({"name": "site", "scripts": {"dev": "node server.js"}})");
    project.write("server.js", kServerScript);
    // An empty node_modules counts as not installed, so one file has to be in it before
    // preview_start goes on to look for a port.
    project.write("node_modules/.package-lock.json", "{}");
    app = std::make_unique<RunningApp>();
    // The recorder connects with the port and token of the app, so the app has to be up first;
    // TearDown lets go of them in the opposite order.
    events = std::make_unique<EventRecorder>(app->port(), app->token());
  }
  void TearDown() override {
    events.reset();
    app.reset();
  }

  Json call(const std::string& command, Json args = Json::object()) {
    if (command == "preview_start" && !args.contains("projectRoot")) {
      // The spaces around the path make every start that relies on this default also check that
      // the app trims it. A test that passes its own projectRoot gets it through unchanged.
      args["projectRoot"] = " " + project.path().string() + " ";
    }
    return app->call(command, args).json();
  }
  // The server writes its pid on start; the file can exist a moment before its text does.
  pid_t server_pid(int port) {
    const fs::path file = project.path() / ("pid-" + std::to_string(port));
    std::string text;
    // Up to 300 tries 100 ms apart, so about 30 s for npm and node to come up. A first character
    // that is no digit means the text is not there yet.
    for (int i = 0; i < 300; ++i) {
      if (fs::exists(file)) text = read_text(file);
      if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) return std::stoi(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no pid in " << file;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // test goes on with 0. process_gone(0) is false, because kill with pid 0 addresses the test's
    // own process group.
    return 0;
  }
  // The line has to match in full, not in part. A timeout gives false, so the same helper serves
  // for checking that a line does not come.
  bool logged(const std::string& stream, const std::string& line, seconds timeout = seconds(20)) {
    return events
        ->wait_for("preview://log", timeout,
                   [&](const Json& p) { return p["stream"] == stream && p["line"] == line; })
        .has_value();
  }

  TempDir project;
  FakeBrowser browser;  // set up before the app starts, so the app finds it on PATH
  std::unique_ptr<RunningApp> app;
  std::unique_ptr<EventRecorder> events;
};

TEST_F(Preview, StartsOnTheFirstFreePortServesLogsAndStops) {
  // With 4321 and 4322 held, the search that begins at 4321 has to end at 4323, the port in all
  // the answers below.
  TakenPort first(4321), second(4322);
  ASSERT_TRUE(first.bound && second.bound) << "ports 4321 and 4322 must be free for this test";
  Json started = call("preview_start");
  ASSERT_EQ(to_json_text(started), R"({"ok":true,"value":{"port":4323,"url":"http://127.0.0.1:4323"}})");
  auto ready = events->wait_for("preview://ready", seconds(30));
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(to_json_text(*ready), R"({"port":4323,"url":"http://127.0.0.1:4323"})");
  EXPECT_TRUE(logged("stdout", "starting on 4323 host 127.0.0.1"));
  EXPECT_TRUE(logged("stderr", "warming up"));
  EXPECT_EQ(browser.opened(), "http://127.0.0.1:4323\n");
  EXPECT_EQ(to_json_text(call("preview_status")), R"({"ok":true,"value":{"running":true,"port":4323}})");

  // This is the pid of node itself, which npm started, not that of npm. Stopping only the npm
  // process would leave it running and fail the check below.
  pid_t server = server_pid(4323);
  EXPECT_EQ(to_json_text(call("preview_stop")), R"({"ok":true,"value":null})");
  EXPECT_TRUE(events->wait_for("preview://stopped", seconds(5)).has_value());
  // There is no polling here: preview_stop may answer only once the server has ended.
  EXPECT_TRUE(process_gone(server));
  EXPECT_EQ(to_json_text(call("preview_status")), R"({"ok":true,"value":{"running":false,"port":null}})");
}

TEST_F(Preview, ASecondStartReplacesTheFirstAndItsWatcher) {
  ASSERT_EQ(call("preview_start")["value"]["port"], 4321);
  ASSERT_TRUE(events->wait_for("preview://ready", seconds(30)).has_value());
  pid_t first = server_pid(4321);
  // Both servers use port 4321 and so the same pid file. Left in place, it would let server_pid
  // return the first server's pid before the second has written its own.
  fs::remove(project.path() / "pid-4321");
  ASSERT_EQ(call("preview_start")["value"]["port"], 4321);  // the first server's port was freed
  EXPECT_TRUE(process_gone(first));
  pid_t second = server_pid(4321);
  EXPECT_NE(first, second);
  // The end of the first server must not be taken for the end of the second, which would turn this
  // to false.
  EXPECT_EQ(call("preview_status")["value"]["running"], true);
  call("preview_stop");
  EXPECT_TRUE(process_gone(second));
}

TEST_F(Preview, ACrashedServerIsSeenByTheStatus) {
  // The script reads this file once as it starts, so it has to be written before preview_start.
  project.write("mode", "crash");
  ASSERT_TRUE(call("preview_start")["ok"]);
  pid_t server = server_pid(4321);
  // The script exits 300 ms after its start; the loop allows about 10 s for that.
  for (int i = 0; i < 100 && !process_gone(server); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Json status;
  // The app may notice the exit a little after the process is gone, so the status is asked for up
  // to 50 times, about 5 s. The last answer is compared after the loop, which shows it in full if
  // it is wrong.
  for (int i = 0; i < 50; ++i) {
    status = call("preview_status");
    if (status["value"]["running"] == false) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(to_json_text(status), R"({"ok":true,"value":{"running":false,"port":null}})");
}

TEST_F(Preview, ALineThatIsNotUtf8EndsOnlyItsStream) {
  project.write("mode", "bad-stderr");
  ASSERT_TRUE(call("preview_start")["ok"]);
  // The script prints this 500 ms after the byte 0xff, which is not valid UTF-8, so seeing it
  // shows that stdout is still read after stderr broke off.
  EXPECT_TRUE(logged("stdout", "stdout goes on"));
  // One second is enough: the script wrote this line right after the bad one, about half a second
  // before the stdout line already seen.
  EXPECT_FALSE(logged("stderr", "stderr after bad line", seconds(1)));
  call("preview_stop");
}

TEST_F(Preview, AServerThatNeverAnswersIsStoppedAfterThirtySeconds) {
  project.write("mode", "never");
  ASSERT_TRUE(call("preview_start")["ok"]);
  pid_t server = server_pid(4321);
  // 30 s of waiting in the core, with room for a loaded machine.
  auto error = events->wait_for("preview://error", seconds(75));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(to_json_text(*error), R"({"message":"Preview server did not respond within 30s."})");
  // The error event can arrive before the process has ended, so the check waits up to 5 s more.
  for (int i = 0; i < 50 && !process_gone(server); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(process_gone(server));
  // No waiting is needed: this server does not listen in its mode and is gone by now, so a ready
  // event could only be an earlier one.
  EXPECT_FALSE(events->wait_for("preview://ready", seconds(0)).has_value());
}

TEST_F(Preview, ExitingStopsTheServer) {
  ASSERT_TRUE(call("preview_start")["ok"]);
  ASSERT_TRUE(events->wait_for("preview://ready", seconds(30)).has_value());
  pid_t server = server_pid(4321);
  // The recorder is let go while the app it is connected to still runs.
  events.reset();
  EXPECT_EQ(app->stop(SIGTERM), 0);
  // Checked once, right after the app has ended: the app has to take its server down with it, even
  // with no preview_stop before.
  EXPECT_TRUE(process_gone(server));
}

TEST_F(Preview, ChecksBeforeStarting) {
  TempDir other;
  std::string root = other.path().string();
  // A null argument leaves package.json as the call before left it, so the order of the cases
  // matters. If a start succeeds there is no error text, and get throws instead of returning an
  // empty string.
  auto start_error = [&](const char* package_json) {
    if (package_json != nullptr) other.write("package.json", package_json);
    return call("preview_start", {{"projectRoot", root}})["error"].get<std::string>();
  };
  const std::string no_dev = "package.json has no `dev` script.";
  EXPECT_EQ(call("preview_start", {{"projectRoot", root + "/missing"}})["error"], "Project root is not a directory.");
  EXPECT_EQ(start_error(nullptr), "This folder has no package.json \xE2\x80\x94 not a Node project.");
  // Only the start is compared, since the rest is the JSON parser's own message.
  EXPECT_EQ(start_error("{oops").rfind("Invalid package.json: ", 0), 0u);
  // Valid JSON of the wrong shape gives the same answer as a missing script: a list at the top, a
  // number, or a text of only spaces.
  EXPECT_EQ(start_error("[1]"), no_dev);
  EXPECT_EQ(start_error(R"({"scripts": {"dev": 5}})"), no_dev);
  EXPECT_EQ(start_error(R"({"scripts": {"dev": "  "}})"), no_dev);
  EXPECT_EQ(start_error(R"({"scripts": {"build": "x"}})"), no_dev);
  const std::string needs_install =
      "TESSALINE_PREVIEW_NEEDS_INSTALL: Dependencies are not installed (no node_modules). Run npm "
      "install in this project folder, or use Install dependencies in the header.";
  // Now the script is accepted, so the check for node_modules, which comes after it, is reached.
  EXPECT_EQ(start_error(R"({"scripts": {"dev": "node x.js"}})"), needs_install);
  // The interface branches on the kind, never on the message.
  EXPECT_EQ(call("preview_start", {{"projectRoot", root}})["kind"], "needs_install");
  EXPECT_FALSE(call("preview_start", {{"projectRoot", root + "/missing"}}).contains("kind"));
  other.mkdir("node_modules");
  EXPECT_EQ(start_error(nullptr), needs_install);  // empty

  std::vector<std::unique_ptr<TakenPort>> taken;
  // Both ends count, so 101 ports are held. bound is not looked at, because a port held by another
  // program is just as taken. The unique_ptr keeps a growing vector from copying a TakenPort and
  // closing its socket with the old copy.
  for (int port = 4321; port <= 4421; ++port) taken.push_back(std::make_unique<TakenPort>(port));
  // The fixture's own project passes the earlier checks, so the search for a port is what fails.
  // The literal is split because 4421 would otherwise be read as more digits of the \x93 escape.
  EXPECT_EQ(call("preview_start")["error"], "No free port found in 4321\xE2\x80\x93" "4421.");
  EXPECT_EQ(to_json_text(call("preview_stop")), R"({"ok":true,"value":null})");
  EXPECT_TRUE(events->wait_for("preview://stopped", seconds(5)).has_value());  // even when idle
}

}  // namespace
}  // namespace tessaline::testing
