/*
 * Checks parse_command_line from both sides: accepted arguments with the fields they set, and
 * refused ones with their exact messages. Each call starts from a new CommandLine, so no case
 * depends on an earlier one.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

TEST(CommandLine, ParsesOptionsAndProjectFolder) {
  Result<CommandLine> parsed =
      parse_command_line({"--serve", "--port", "4000", "--no-open", "examples/demo-site"});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_TRUE(parsed.value().serve);
  EXPECT_TRUE(parsed.value().no_open);
  EXPECT_EQ(parsed.value().port, 4000);
  EXPECT_EQ(parsed.value().project_dir, "examples/demo-site");

  parsed = parse_command_line({});
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(parsed.value().serve);
  EXPECT_EQ(parsed.value().port, 0);
  EXPECT_EQ(parsed.value().project_dir, std::nullopt);

  // Port 0 is the lowest accepted value, and "--" is what lets a folder name start with dashes.
  parsed = parse_command_line({"--port=0", "--", "--site"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().project_dir, "--site");

  EXPECT_TRUE(parse_command_line({"--version"}).value().version);
  EXPECT_TRUE(parse_command_line({"-h"}).value().help);
}

TEST(CommandLine, RefusesBadArguments) {
  // 65536 is the first number above the range. "-1" shows that the word after --port is read as
  // its value, not as an unknown option.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--port"}, "--port needs a number from 0 to 65535."},
      {{"--port", "65536"}, "--port needs a number from 0 to 65535."},
      {{"--port", "-1"}, "--port needs a number from 0 to 65535."},
      {{"--port=80x"}, "--port needs a number from 0 to 65535."},
      {{"--fast"}, "Unknown option: --fast"},
      {{"a", "b"}, "Only one project folder can be given."},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(parse_command_line(args).error(), message) << args[0];
  }
}

}  // namespace
}  // namespace tessaline
