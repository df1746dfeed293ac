#include "core/support/command_args.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaline {
namespace {

// Decodes args with one reader and answers the failure message ("" on success).
std::string failure_of(const char* args_text, void (*read)(CommandArgs&)) {
  Json json = Json::parse(args_text);
  CommandArgs args("some_command", json);
  read(args);
  return args.error();
}

TEST(CommandArgs, DecodingFailuresNameKeyCommandAndMismatch) {
  struct Case {
    const char* args;
    void (*read)(CommandArgs&);
    const char* message;
  };
  const Case cases[] = {
      {R"({})", [](CommandArgs& a) { a.string("projectRoot"); },
       "invalid args `projectRoot` for command `some_command`: "
       "command some_command missing required key projectRoot"},
      {R"({"projectRoot": null})", [](CommandArgs& a) { a.string("projectRoot"); },
       "invalid args `projectRoot` for command `some_command`: "
       "invalid type: null, expected a string"},
      {R"({"flag": "yes"})", [](CommandArgs& a) { a.boolean("flag"); },
       "invalid args `flag` for command `some_command`: "
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"timestamp": 1.5})", [](CommandArgs& a) { a.integer("timestamp"); },
       "invalid args `timestamp` for command `some_command`: "
       "invalid type: floating point 1.5, expected a 64-bit signed integer"},
      {R"({"timestamp": 2.0})", [](CommandArgs& a) { a.integer("timestamp"); },
       "invalid args `timestamp` for command `some_command`: "
       "invalid type: floating point 2.0, expected a 64-bit signed integer"},
      {R"({"timestamp": 9223372036854775808})", [](CommandArgs& a) { a.integer("timestamp"); },
       "invalid args `timestamp` for command `some_command`: "
       "invalid value: integer 9223372036854775808, expected a 64-bit signed integer"},
      {R"({"expectedMtimeMs": "5"})", [](CommandArgs& a) { a.optional_integer("expectedMtimeMs"); },
       "invalid args `expectedMtimeMs` for command `some_command`: "
       "invalid type: string \"5\", expected a 64-bit signed integer or null"},
      {R"({"trashId": 7})", [](CommandArgs& a) { a.optional_string("trashId"); },
       "invalid args `trashId` for command `some_command`: "
       "invalid type: integer 7, expected a string or null"},
      {R"({"paths": ["a", 3]})", [](CommandArgs& a) { a.strings("paths"); },
       "invalid args `paths` for command `some_command`: "
       "invalid type: integer 3, expected a string (element 1)"},
      {R"({"paths": "a"})", [](CommandArgs& a) { a.strings("paths"); },
       "invalid args `paths` for command `some_command`: "
       "invalid type: string \"a\", expected an array of strings"},
      {R"({"bytes": [0, 256]})", [](CommandArgs& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `some_command`: "
       "invalid value: integer 256, expected a byte (integer 0 to 255) (element 1)"},
      {R"({"bytes": [-1]})", [](CommandArgs& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `some_command`: "
       "invalid value: integer -1, expected a byte (integer 0 to 255) (element 0)"},
      {R"({"bytes": [1.5]})", [](CommandArgs& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `some_command`: "
       "invalid type: floating point 1.5, expected a byte (integer 0 to 255) (element 0)"},
      {R"({"bytes": {}})", [](CommandArgs& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `some_command`: "
       "invalid type: object, expected an array of bytes (integers 0 to 255)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(c.args, c.read), c.message) << c.args;
  }
}

TEST(CommandArgs, DecodesEveryTypeAndIgnoresExtraKeys) {
  Json json = Json::parse(R"({
    "projectRoot": " /site ", "caseSensitive": true, "timestamp": -9223372036854775808,
    "big": 9223372036854775807, "paths": ["a", "b"], "bytes": [0, 127, 255],
    "trashId": "t1", "unknownKey": {"anything": 1}
  })");
  CommandArgs args("c", json);
  EXPECT_EQ(args.string("projectRoot"), " /site ");  // no trimming at this layer
  EXPECT_TRUE(args.boolean("caseSensitive"));
  EXPECT_EQ(args.integer("timestamp"), INT64_MIN);
  EXPECT_EQ(args.integer("big"), INT64_MAX);
  EXPECT_EQ(args.strings("paths"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(args.bytes("bytes"), (std::vector<uint8_t>{0, 127, 255}));
  EXPECT_EQ(args.optional_string("trashId"), "t1");
  EXPECT_TRUE(args.ok()) << args.error();
}

TEST(CommandArgs, NullAndAbsentMeanNoValue) {
  for (const char* text : {R"({})", R"({"trashId": null, "expectedMtimeMs": null})"}) {
    Json json = Json::parse(text);
    CommandArgs args("c", json);
    EXPECT_EQ(args.optional_string("trashId"), std::nullopt) << text;
    EXPECT_EQ(args.optional_integer("expectedMtimeMs"), std::nullopt) << text;
    EXPECT_TRUE(args.ok()) << text;
  }
}

TEST(CommandArgs, FirstFailureWinsAndLaterKeysAreNotRead) {
  Json json = Json::parse(R"({"b": 1})");
  CommandArgs args("c", json);
  args.string("a");
  EXPECT_EQ(args.string("b"), "");  // would be a type mismatch, but is not looked at
  EXPECT_EQ(args.error(), "invalid args `a` for command `c`: command c missing required key a");
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

// Byte arrays are kept compact by the body parser; every reader must answer exactly as it does
// for the same JSON built the ordinary way.
TEST(ParseCommandArguments, CompactByteArraysReadLikeArrays) {
  const char* bodies[] = {
      R"({"v": [0, 1, 255]})",   R"({"v": []})",          R"({"v": [1, 256]})",
      R"({"v": [1, -1]})",       R"({"v": [1, 2.5]})",    R"({"v": [7, "a"]})",
      R"({"v": [[1, 2], [3]]})", R"({"v": ["a", "b"]})",  R"({"v": [1, [2]]})",
      R"({"v": {"w": [4, 5]}})", R"({"v": [1e2]})",       R"({"v": 5})",
  };
  using Reader = std::function<std::string(CommandArgs&)>;
  const std::vector<Reader> readers = {
      [](CommandArgs& a) { return ::testing::PrintToString(a.bytes("v")); },
      [](CommandArgs& a) { return ::testing::PrintToString(a.strings("v")); },
      [](CommandArgs& a) { return a.string("v"); },
      [](CommandArgs& a) { return std::to_string(a.integer("v")); },
      [](CommandArgs& a) { return to_json_text(a.value("v")); },
  };
  // Long arrays take the fast scan: plain, with a bad last element, nested, inside a string.
  std::string long_array = "[";
  for (int i = 0; i < 100; ++i) long_array += std::to_string(i * 2) + ", ";
  std::vector<std::string> all(std::begin(bodies), std::end(bodies));
  all.push_back("{\"v\": " + long_array + "7]}");
  all.push_back("{\"v\": " + long_array + "256]}");
  all.push_back("{\"v\": " + long_array + "07]}");
  all.push_back("{\"v\": [" + long_array + "1]]}");
  all.push_back("{\"v\": \"" + long_array + "1]\"}");
  all.push_back("{\"v\": \"\\u0000tessaline-bytes:0\"}");  // looks like the scan's own marker
  // Spelled with other escapes, or beside a real long array: still only text.
  all.push_back("{\"v\": \"\\u0000tessaline\\u002dbytes:x\"}");
  all.push_back("{\"a\": " + long_array + "1], \"v\": \"\\u0000tessaline\\u002dbytes:0\"}");
  all.push_back("{\"a\": " + long_array + "1], \"v\": \"\\u0000tessaline-bytes:0\"}");
  for (const std::string& body : all) {
    Result<Json> compact = parse_command_arguments(body);
    Json plain = Json::parse(body, nullptr, false);
    ASSERT_EQ(compact.ok(), !plain.is_discarded()) << body;
    if (!compact.ok()) continue;
    for (const Reader& read : readers) {
      CommandArgs fast("c", compact.value());
      CommandArgs reference("c", plain);
      EXPECT_EQ(read(fast), read(reference)) << body;
      EXPECT_EQ(fast.error(), reference.error()) << body;
    }
  }
}

TEST(ParseCommandArguments, NestingDeeperThan512LevelsIsRefused) {
  auto nested = [](size_t levels, char open, char close) {
    std::string inner;
    for (size_t i = 0; i < levels; ++i) inner += open == '{' ? "{\"k\":" : std::string(1, open);
    inner += "1";
    inner += std::string(levels, close);
    return "{\"v\": " + inner + "}";
  };
  const std::string refused = "The request body nests deeper than 512 levels.";
  for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    EXPECT_TRUE(parse_command_arguments(nested(511, open, close)).ok()) << open;  // 512 with the body
    EXPECT_EQ(parse_command_arguments(nested(512, open, close)).error(), refused) << open;
    // Deep enough to overflow the stack when copied or printed, were it accepted.
    EXPECT_EQ(parse_command_arguments(nested(30000, open, close)).error(), refused) << open;
  }
}

TEST(ParseCommandArguments, BodiesThatAreNotObjects) {
  EXPECT_EQ(parse_command_arguments("").value(), Json::object());
  for (const char* body : {"[1,2]", "{oops", "null", "\"x\"", "{\"a\": [1,2}"}) {
    EXPECT_EQ(parse_command_arguments(body).error(), "The request body must be a JSON object.")
        << body;
  }
  // A large byte array survives the trip intact.
  std::string body = "{\"bytes\": [";
  for (int i = 0; i < 100000; ++i) body += std::to_string(i % 256) + (i + 1 < 100000 ? "," : "");
  body += "]}";
  Json args = parse_command_arguments(body).value();
  CommandArgs reader("c", args);
  std::vector<uint8_t> bytes = reader.bytes("bytes");
  ASSERT_EQ(bytes.size(), 100000u);
  EXPECT_EQ(bytes[99999], 99999 % 256);
}

}  // namespace
}  // namespace tessaline
