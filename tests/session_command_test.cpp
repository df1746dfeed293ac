// Opening a project through the bridge.
#include <gtest/gtest.h>

#include "tests/support/running_app.h"

namespace tessaline::testing {
namespace {

TEST(SessionCommand, TrimsTheRootAndEnsuresTheGitignoreLines) {
  RunningApp app;
  TempDir project;
  project.write(".gitignore", "node_modules");
  // Both rounds open the same project, with white space after and then before the path. The second
  // round finds the ignore lines already there and must not add them again. The unknown key
  // "extra" is ignored.
  for (const std::string& root : {project.path().string() + " \n", "\t" + project.path().string()}) {
    HttpReply reply = app.call("tessaline_session_init", {{"projectRoot", root}, {"extra", 1}});
    EXPECT_EQ(reply.body, R"({"ok":true,"value":null})") << root;
  }
  // The file began without a final newline, so one has to be added first, or the first new entry
  // would join onto "node_modules".
  EXPECT_EQ(read_text(project.path() / ".gitignore"),
            "node_modules\n.tessaline/trash/\n.tessaline/history/\n");
}

TEST(SessionCommand, Failures) {
  RunningApp app;
  TempDir project;
  std::string file = project.write("package.json", "{}").string();
  // A missing key and a null give different messages. A path to a file and a blank path both get
  // as far as the directory check.
  const std::pair<Json, std::string> cases[] = {
      {Json::object(),
       "invalid args `projectRoot` for command `tessaline_session_init`: "
       "command tessaline_session_init missing required key projectRoot"},
      {Json{{"projectRoot", nullptr}},
       "invalid args `projectRoot` for command `tessaline_session_init`: "
       "invalid type: null, expected a string"},
      {Json{{"projectRoot", file}}, "Project root is not a directory."},
      {Json{{"projectRoot", "   "}}, "Project root is not a directory."},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(app.call("tessaline_session_init", args).json()["error"], message) << args.dump();
  }
}

}  // namespace
}  // namespace tessaline::testing
