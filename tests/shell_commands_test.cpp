// The host facilities through the real binary in browser mode: the settings store, dialogs
// and the window (absent here), ending and restarting the process, the install marker.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "app/version.h"
#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns the raw reply text. Comparing text also catches a changed key order or number form,
// which a comparison of parsed values could hide.
std::string value_of(RunningApp& app, const std::string& command, const Json& args = Json::object()) {
  return app.call(command, args).body;
}

// The steps build on each other: the case table reads what the two set calls stored, and the later
// save, clear and reload depend on what the table left behind.
TEST(ShellStore, OperationsKeepValuesExactlyAndSaveToTheDataFolder) {
  RunningApp app;
  // Small integer arrays travel like file bytes on the wire; they must come back as arrays.
  const char* value = R"({"recentProjects":["/a"],"ids":[1,2,255],"empty":[],"n":1.5,"big":-9007199254740993})";
  // The large negative number is one past 2^53 in size, which a double cannot hold exactly, so it
  // comes back unchanged only if integers stay integers all the way.
  EXPECT_EQ(value_of(app, "shell_store_set", {{"key", "tessaline-settings"}, {"value", Json::parse(value)}}),
            R"({"ok":true,"value":null})");
  // A stored null is still an entry: get answers null for it just as for a missing key, and only
  // has tells the two apart.
  EXPECT_EQ(value_of(app, "shell_store_set", {{"key", "nothing"}, {"value", nullptr}}),
            R"({"ok":true,"value":null})");

  // The order of the rows matters. Keys, length and entries run while both values are stored; the
  // delete row then removes "nothing", so the values row after it expects a single value. The last
  // two rows fail on a missing argument and change nothing.
  struct Case {
    const char* command;
    Json args;
    std::string reply;
  } cases[] = {
      {"shell_store_get", {{"key", "tessaline-settings"}}, std::string(R"({"ok":true,"value":)") + value + "}"},
      {"shell_store_get", {{"key", "missing"}}, R"({"ok":true,"value":null})"},
      {"shell_store_has", {{"key", "nothing"}}, R"({"ok":true,"value":true})"},
      {"shell_store_has", {{"key", "missing"}}, R"({"ok":true,"value":false})"},
      {"shell_store_keys", Json::object(), R"({"ok":true,"value":["tessaline-settings","nothing"]})"},
      {"shell_store_length", Json::object(), R"({"ok":true,"value":2})"},
      {"shell_store_entries", Json::object(), std::string(R"({"ok":true,"value":[["tessaline-settings",)") + value + R"(],["nothing",null]]})"},
      {"shell_store_delete", {{"key", "nothing"}}, R"({"ok":true,"value":true})"},
      {"shell_store_values", Json::object(), std::string(R"({"ok":true,"value":[)") + value + "]}"},
      {"shell_store_get", Json::object(), R"({"ok":false,"error":"invalid args `key` for command `shell_store_get`: command shell_store_get missing required key key"})"},
      {"shell_store_set", {{"key", "k"}}, R"({"ok":false,"error":"invalid args `value` for command `shell_store_set`: command shell_store_set missing required key value"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(app, c.command, c.args), c.reply) << c.command;

  fs::path file = app.data_dir() / "tessaline-settings.json";
  EXPECT_FALSE(fs::exists(file)) << "only save writes the file";
  EXPECT_EQ(value_of(app, "shell_store_save"), R"({"ok":true,"value":null})");
  // Parsing and dumping again leaves the file's own spacing out of the comparison. Only one key is
  // expected, since "nothing" was deleted before the save.
  EXPECT_EQ(Json::parse(read_text(file)).dump(), std::string(R"({"tessaline-settings":)") + value + "}");

  // Clearing empties the store in memory but leaves the saved file alone, which is why the reload
  // below brings the one saved entry back.
  EXPECT_EQ(value_of(app, "shell_store_clear"), R"({"ok":true,"value":null})");
  EXPECT_EQ(value_of(app, "shell_store_length"), R"({"ok":true,"value":0})");
  EXPECT_EQ(value_of(app, "shell_store_reload"), R"({"ok":true,"value":null})");
  EXPECT_EQ(value_of(app, "shell_store_length"), R"({"ok":true,"value":1})") << "reload reads the saved file";
}

TEST(ShellStore, DamagedFileAtStartIsKeptAsideAndTheStoreStartsEmpty) {
  // The settings file is in the data folder before the app starts, and its JSON breaks off after
  // the key, so it cannot be parsed.
  RunningApp app({}, true, {{"tessaline-settings.json", "{\"lastProjectRoot\": "}});
  EXPECT_EQ(value_of(app, "shell_store_get", {{"key", "lastProjectRoot"}}), R"({"ok":true,"value":null})");
  // The copy is counted by its prefix because the rest of its name is not fixed here. Exactly one
  // is expected.
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(app.data_dir())) {
    if (entry.path().filename().string().rfind("tessaline-settings.json.damaged-", 0) == 0) ++aside;
  }
  EXPECT_EQ(aside, 1);
}

TEST(ShellBrowserMode, DialogsWindowAndUnsignedUpdatesAnswerWithTheirMessage) {
  RunningApp app;
  // Every command that opens a native dialog names the kind the page branches on.
  const std::string no_dialogs =
      R"({"ok":false,"error":"Native dialogs are not available in browser mode.","kind":"native_dialogs_unavailable"})";
  const std::string no_window = R"({"ok":false,"error":"Missing main window"})";
  // The rows with an unknown kind and with no message show that arguments are checked before the
  // missing dialogs are reported. Exit code 256 is just past the range and must be refused,
  // leaving the app running for the calls that follow.
  struct Case {
    const char* command;
    Json args;
    std::string reply;
  } cases[] = {
      {"shell_dialog_open_folder", Json::object(), no_dialogs},
      {"shell_dialog_open_file", {{"title", "Pick"}, {"defaultPath", "/tmp"}}, no_dialogs},
      {"shell_dialog_confirm", {{"title", "Remove field"}, {"message", "Sure?"}, {"kind", "warning"}}, no_dialogs},
      {"shell_dialog_message", {{"title", "T"}, {"message", "M"}}, no_dialogs},
      {"pick_image_source_file", Json::object(), no_dialogs},
      {"shell_dialog_confirm", {{"title", "T"}, {"message", "M"}, {"kind", "loud"}},
       R"({"ok":false,"error":"Unknown dialog kind \"loud\": use \"info\", \"warning\" or \"error\"."})"},
      {"shell_dialog_confirm", {{"title", "T"}},
       R"({"ok":false,"error":"invalid args `message` for command `shell_dialog_confirm`: command shell_dialog_confirm missing required key message"})"},
      {"reload_app_webview", Json::object(), no_window},
      {"shell_window_close", Json::object(), no_window},
      {"shell_process_exit", {{"code", 256}}, R"({"ok":false,"error":"The exit code must be from 0 to 255."})"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(app, c.command, c.args), c.reply) << c.command;
  if (kUpdatePublicKey[0] == '\0') {  // a build without a signing key downloads nothing
    EXPECT_EQ(value_of(app, "shell_update_download_and_install"),
              R"({"ok":false,"error":"No update signing key is configured."})");
  }
}

TEST(ShellProcess, ExitEndsWithTheCodeAfterAnswering) {
  RunningApp app;
  // The full reply has to arrive before the process ends, so the exit must wait until the answer
  // is sent.
  EXPECT_EQ(value_of(app, "shell_process_exit", {{"code", 3}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(app.wait_exit(10s), 3);
}

TEST(ShellProcess, RestartRunsTheProgramAgainInTheSameProcess) {
  RunningApp app;
  std::string old_token = app.token();
  EXPECT_EQ(value_of(app, "shell_process_restart"), R"({"ok":true,"value":null})");
  // The restarted app has a new token, so this must come before any further call.
  app.follow_restart();
  EXPECT_NE(app.token(), old_token);
  EXPECT_EQ(value_of(app, "shell_app_version"), R"({"ok":true,"value":{"name":"Tessaline","version":"3.7.0"}})");
  EXPECT_EQ(app.stop(SIGTERM), 0);
}

TEST(InstallReport, AnEarlierInstallationIsMarkedWithoutReporting) {
  // A settings file present before the start is what makes this count as an earlier installation.
  RunningApp app({}, true, {{"tessaline-settings.json", "{}"}});
  fs::path marker = app.data_dir() / "install-reported";
  // The marker may appear after the app is already answering, so poll for it, for up to 100 times
  // 50 ms, or 5 seconds.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::is_regular_file(marker));
  EXPECT_EQ(read_text(marker), "");
}

}  // namespace
}  // namespace tessaline::testing
