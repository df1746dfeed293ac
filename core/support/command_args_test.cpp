/*
 * Checks argument decoding in two halves: the readers on JSON built by nlohmann, then the body
 * parser against nlohmann's own parse of the same text. The reader tests keep one table row per
 * failure, with its exact message. The parser tests mostly send a body through parse_both_ways,
 * which parses it with and without spare capacity, and compare the outcome with a reference tree
 * or a fixed error text. A CommandArgs keeps a reference to its JSON and remembers its first
 * failure, so the tests hold the tree in a named object that outlives the reader and start a new
 * reader where an earlier failure would hide a later result.
 */
#include "core/support/command_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tessaline {
namespace {

// Decodes args with one reader and answers the failure message ("" on success).
std::string failure_of(const char* args_text, void (*read)(CommandArgs&)) {
  // The tree needs a name of its own: CommandArgs stores only a reference, and its constructor
  // from a temporary is deleted. Malformed args_text makes Json::parse throw, so a typo in a table
  // row shows up as an exception and not as a decoding message.
  Json json = Json::parse(args_text);
  CommandArgs args("some_command", json);
  read(args);
  // Returned by value, because the string behind error() dies with args.
  return args.error();
}

TEST(CommandArgs, DecodingFailuresNameKeyCommandAndMismatch) {
  // The read member is a plain function pointer, so the lambdas in the table must capture nothing;
  // each one carries its key and any limit as literals.
  struct Case {
    const char* args;
    void (*read)(CommandArgs&);
    const char* message;
  };
  // The rows separate two kinds of mismatch. 2.0 is an "invalid type" although it is a whole
  // number, while 9223372036854775808, one above the largest signed 64-bit integer, has the right
  // type and is an "invalid value". Element numbers count from 0, so the 3 in ["a", 3] is element
  // 1. In the row with a limit of 2 all three elements are good strings, so only the length can be
  // at fault.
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
      {R"({"paths": ["a", "b", "c"]})", [](CommandArgs& a) { a.strings("paths", 2); },
       "invalid args `paths` for command `some_command`: "
       "invalid length 3, expected at most 2 strings"},
      {R"({"stamps": [1, "2"]})", [](CommandArgs& a) { a.optional_integers_or_nulls("stamps"); },
       "invalid args `stamps` for command `some_command`: "
       "invalid type: string \"2\", expected a 64-bit signed integer or null (element 1)"},
      {R"({"stamps": [null, 1.5]})", [](CommandArgs& a) { a.optional_integers_or_nulls("stamps"); },
       "invalid args `stamps` for command `some_command`: "
       "invalid type: floating point 1.5, expected a 64-bit signed integer or null (element 1)"},
      {R"({"stamps": 5})", [](CommandArgs& a) { a.optional_integers_or_nulls("stamps"); },
       "invalid args `stamps` for command `some_command`: "
       "invalid type: integer 5, expected an array of 64-bit signed integers or nulls"},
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
  // The two long integers are the exact ends of the signed 64-bit range, and 1700000000000 does
  // not fit in 32 bits, so a narrower type anywhere on the way would change a value.
  Json json = Json::parse(R"({
    "projectRoot": " /site ", "caseSensitive": true, "timestamp": -9223372036854775808,
    "big": 9223372036854775807, "paths": ["a", "b"], "bytes": [0, 127, 255],
    "trashId": "t1", "stamps": [1700000000000, null, -1], "unknownKey": {"anything": 1}
  })");
  CommandArgs args("c", json);
  EXPECT_EQ(args.string("projectRoot"), " /site ");  // no trimming at this layer
  EXPECT_TRUE(args.boolean("caseSensitive"));
  EXPECT_EQ(args.integer("timestamp"), INT64_MIN);
  EXPECT_EQ(args.integer("big"), INT64_MAX);
  EXPECT_EQ(args.strings("paths"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(args.bytes("bytes"), (std::vector<uint8_t>{0, 127, 255}));
  EXPECT_EQ(args.optional_string("trashId"), "t1");
  EXPECT_EQ(args.optional_integers_or_nulls("stamps"),
            (std::vector<std::optional<int64_t>>{1700000000000, std::nullopt, -1}));
  // The limit is inclusive: two strings pass a max_count of 2. The key is also read a second time
  // here, which shows that reading does not use a value up.
  EXPECT_EQ(args.strings("paths", 2).size(), 2u);
  // A failure in any reader above sticks until here, and the message names the first key that
  // failed, even when the later mismatches are only its empty values.
  EXPECT_TRUE(args.ok()) << args.error();
}

TEST(CommandArgs, NullAndAbsentMeanNoValue) {
  // One body leaves the keys out and the other sets them to null; both must give nullopt without
  // recording a failure, which the ok() check at the end of the loop confirms.
  for (const char* text : {R"({})", R"({"trashId": null, "expectedMtimeMs": null, "stamps": null})"}) {
    Json json = Json::parse(text);
    CommandArgs args("c", json);
    EXPECT_EQ(args.optional_string("trashId"), std::nullopt) << text;
    EXPECT_EQ(args.optional_integer("expectedMtimeMs"), std::nullopt) << text;
    EXPECT_EQ(args.optional_integers_or_nulls("stamps"), std::nullopt) << text;
    EXPECT_TRUE(args.ok()) << text;
  }
}

TEST(CommandArgs, FirstFailureWinsAndLaterKeysAreNotRead) {
  // The key "a" is absent and "b" holds an integer, so each read would fail alone, with a
  // different message. Only the one for "a" may remain.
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

// These texts are spelled out again here, so a change of wording in the parser fails the tests
// until both places agree.
const char* const kNotAnObject = "The request body must be a JSON object.";
const char* const kTooDeep = "The request body nests deeper than 512 levels.";

// The body read where it lies (spare capacity for the parser to read past its end) and copied
// (none to spare); both must answer alike and leave the text as it was.
std::vector<Result<Json>> parse_both_ways(const std::string& body) {
  std::string roomy;
  // Reserving first matters only for capacity: the assignment that follows fits in the reserved
  // buffer and leaves at least kCommandBodyPadding bytes spare behind the text.
  roomy.reserve(body.size() + kCommandBodyPadding);
  roomy = body;
  std::string tight = body;
  // A short string may keep its small inline buffer, but that is still less spare room than the 64
  // bytes needed to parse in place.
  tight.shrink_to_fit();
  // Elements of a braced list are evaluated left to right, so the roomy body is parsed first and
  // the tight one second, with the parser that is kept between calls.
  std::vector<Result<Json>> results = {parse_command_arguments(roomy),
                                       parse_command_arguments(tight)};
  EXPECT_EQ(roomy, body);
  EXPECT_EQ(tight, body);
  return results;
}

// Byte arrays are kept compact by the body parser; every reader must answer exactly as it does
// for the same JSON built the ordinary way.
TEST(ParseCommandArguments, CompactByteArraysReadLikeArrays) {
  // The mixed arrays differ in where they stop being bytes: [256, 1] at the first element, [1,
  // 256] only after a valid one. [1e2] equals 100 but is written as a float, so it must be refused
  // as a byte just as in the plain tree.
  const char* bodies[] = {
      R"({"v": [0, 1, 255]})",   R"({"v": []})",          R"({"v": [1, 256]})",
      R"({"v": [1, -1]})",       R"({"v": [1, 2.5]})",    R"({"v": [7, "a"]})",
      R"({"v": [[1, 2], [3]]})", R"({"v": ["a", "b"]})",  R"({"v": [1, [2]]})",
      R"({"v": {"w": [4, 5]}})", R"({"v": [1e2]})",       R"({"v": 5})",
      R"({"v": [-0]})",          R"({"v": [0.0]})",       R"({"v": [1, null]})",
      R"({"v": [ 1 , 2 ]})",     R"({"v": [256, 1]})",    R"({"v": [true]})",
      // A string that starts like a byte marker is only text.
      R"({"v": "\u0000tessaline-bytes:0"})",
      R"({"v": "\u0000tessaline\u002dbytes:x", "w": [1, 2]})",
  };
  using Reader = std::function<std::string(CommandArgs&)>;
  // Every reader turns its result into text, so results of different types can share one signature
  // and be compared as strings. They all run on every body, including those they cannot decode, so
  // failure messages are compared as well as values.
  const std::vector<Reader> readers = {
      [](CommandArgs& a) { return ::testing::PrintToString(a.bytes("v")); },
      [](CommandArgs& a) { return ::testing::PrintToString(a.strings("v")); },
      [](CommandArgs& a) { return ::testing::PrintToString(a.optional_integers_or_nulls("v")); },
      [](CommandArgs& a) { return a.string("v"); },
      [](CommandArgs& a) { return std::to_string(a.integer("v")); },
      [](CommandArgs& a) { return to_json_text(a.value("v")); },
  };
  // The bracket stays open so that each body below can choose the ending. The loop adds 0, 2, up
  // to 198, all valid bytes. Ending in 7 gives 101 bytes, ending in 256 spoils the array only at
  // its last element, and the last body puts the same digits inside a string, where they must stay
  // text.
  std::string long_array = "[";
  for (int i = 0; i < 100; ++i) long_array += std::to_string(i * 2) + ", ";
  std::vector<std::string> all(std::begin(bodies), std::end(bodies));
  all.push_back("{\"v\": " + long_array + "7]}");
  all.push_back("{\"v\": " + long_array + "256]}");
  all.push_back("{\"v\": [" + long_array + "1]]}");
  all.push_back("{\"v\": \"" + long_array + "1]\"}");
  for (const std::string& body : all) {
    Json plain = Json::parse(body);
    for (const Result<Json>& compact : parse_both_ways(body)) {
      // An assertion, not an expectation, because value() is read next and needs a successful
      // parse.
      ASSERT_TRUE(compact.ok()) << body;
      for (const Reader& read : readers) {
        // Both readers are made anew for each read. If they were shared, the first failure would
        // make all later reads answer empty values on both sides, and the comparisons would pass
        // without testing anything.
        CommandArgs fast("c", compact.value());
        CommandArgs reference("c", plain);
        EXPECT_EQ(read(fast), read(reference)) << body;
        EXPECT_EQ(fast.error(), reference.error()) << body;
      }
    }
  }
}

TEST(ParseCommandArguments, OnlyArraysOfBytesAreCompact) {
  const struct {
    const char* value;
    bool compact;
  } cases[] = {
      {"[0, 255]", true}, {"[]", true},         {"[256]", false},     {"[-1]", false},
      {"[1.0]", false},   {"[1, \"2\"]", false}, {"[[1]]", false},     {"\"\\u0000x\"", false},
  };
  for (const auto& c : cases) {
    // The value is wrapped in an object because a body that is a bare array is refused.
    std::string body = std::string("{\"v\": ") + c.value + "}";
    Result<Json> parsed = parse_command_arguments(body);
    ASSERT_TRUE(parsed.ok()) << body;
    // The readers hide how an array is stored, so this looks at the tree itself: a compact array
    // is a binary value, any other stays an array.
    EXPECT_EQ(parsed.value()["v"].is_binary(), c.compact) << body;
  }
  // The choice is made for each array separately: [1, 2] is compact while its neighbour [3, "x"]
  // and the array around them are not.
  Result<Json> nested = parse_command_arguments(R"({"v": [[1, 2], [3, "x"]]})");
  EXPECT_TRUE(nested.value()["v"][0].is_binary());
  EXPECT_FALSE(nested.value()["v"][1].is_binary());
}

// Numbers, strings and keys come out exactly as nlohmann's own parser gives them.
TEST(ParseCommandArguments, ValuesMatchTheJsonLibrary) {
  // The long integers sit on both sides of a limit: 18446744073709551615 is the largest unsigned
  // 64-bit value and one more becomes a float, as does one below the smallest signed value.
  // 0.1e-400 is too small for a double and must become zero, not an error. 1000000000.000000001
  // has 10 + 9 = 19 digits, just over the 18 beyond which nlohmann reads the number.
  const char* bodies[] = {
      // Integers stay integers of the same kind; beyond 64 bits they are floating point.
      R"({"v": 9223372036854775807})", R"({"v": -9223372036854775808})",
      R"({"v": 18446744073709551615})", R"({"v": 18446744073709551616})",
      R"({"v": -9223372036854775809})", R"({"v": 100000000000000000000000})",
      R"({"v": 300})", R"({"v": -0})", R"({"v": 0})",
      // Floats stay floats, 2.0 included.
      R"({"v": 1.5})", R"({"v": 2.0})", R"({"v": -0.0})", R"({"v": 1E2})", R"({"v": 1e-2})",
      R"({"v": 0.1e-400})", R"({"v": 1.7976931348623157e308})",
      R"({"v": 123456789012345678901234567890e-10})", R"({"v": 0.12345678901234567890123})",
      R"({"v": 1000000000.000000001})", R"({"v": -9999999999999999999})",
      R"({"v": 0.000000000000000000000000001})", R"({"v": [1, 12345678901234567890123, 2]})",
      // Strings: escapes, a NUL, non-ASCII text raw and escaped, a surrogate pair.
      R"({"v": "a\"b\\c\/d\b\f\n\r\te"})", R"({"v": "x\u0000y"})",
      R"({"v": "Größe – 東京 ✓"})", R"({"v": "\u00e9\u6771\ud83d\ude00"})", R"({"v": ""})",
      R"({"v": true})", R"({"v": false})", R"({"v": null})",
      // Repeated keys keep the first place and the last value; escaped keys are unescaped.
      R"({"v": 1, "w": 2, "v": ["x"]})", R"({"\u0076": "x", "k\u0000": 1})",
      R"({"v": {"b": 1, "a": 2}})",
      " \t\r\n{ \"v\" : 1 } \n",
  };
  for (const char* body : bodies) {
    Json plain = Json::parse(body);
    for (const Result<Json>& parsed : parse_both_ways(body)) {
      ASSERT_TRUE(parsed.ok()) << body;
      EXPECT_EQ(to_json_text(parsed.value()), to_json_text(plain)) << body;
      // On a const tree, indexing an absent key is undefined in nlohmann, so contains is asked
      // first.
      const Json& value = parsed.value().contains("v") ? parsed.value()["v"] : parsed.value();
      const Json& expected = plain.contains("v") ? plain["v"] : plain;
      // Equal text is not enough: 300 prints the same whether it is stored signed or unsigned, and
      // the readers depend on the stored kind.
      EXPECT_EQ(value.type(), expected.type()) << body;
      if (value.is_number_float()) {
        // Negative and positive zero compare equal as doubles, so the sign bit is checked
        // separately.
        EXPECT_EQ(std::signbit(value.get<double>()), std::signbit(expected.get<double>())) << body;
      }
    }
  }
  // A float where a string belongs is named as nlohmann prints it.
  Json args = parse_command_arguments(R"({"projectRoot": 1.5})").value();
  CommandArgs reader("c", args);
  reader.string("projectRoot");
  EXPECT_EQ(reader.error(),
            "invalid args `projectRoot` for command `c`: "
            "invalid type: floating point 1.5, expected a string");
}

TEST(ParseCommandArguments, MalformedBodiesAndBodiesThatAreNotObjects) {
  // Only a body of no bytes at all means {}; the single space in the list below is refused.
  EXPECT_EQ(parse_command_arguments("").value(), Json::object());
  // The elements are std::string and not C strings because one body contains a NUL. Its length of
  // 13 is given explicitly, since the constructor would otherwise stop at that NUL and test an
  // unterminated string instead.
  const std::string bodies[] = {
      // Not objects.
      "[1,2]", "null", "\"x\"", "5", "true", " ",
      // Broken structure.
      "{oops", "{\"a\": [1,2}", "{\"a\": 1,}", "{\"a\": [1,]}", "{\"a\": [1 2]}", "{\"a\"}",
      "{1: 2}", "{\"a\": 1", "{\"a\": {}", "{\"a\": 1]",
      // Trailing garbage after the object.
      "{\"a\": 1} x", "{\"a\": 1}}", "{\"a\": 1} {}", "{} []", "{\"a\": 1},",
      // Bad literals and numbers.
      "{\"a\": tru}", "{\"a\": nul}", "{\"a\": true1}", "{\"a\": NaN}", "{\"a\": 01}",
      "{\"a\": 1.}", "{\"a\": .5}", "{\"a\": +1}", "{\"a\": -}", "{\"a\": 1e}",
      "{\"a\": 0x1}", "{\"a\": 1e400}", "{\"a\": [1, 1e400]}", "{\"a\": 1e309}",
      "{\"a\": 100000000000000000000000e300}", "{\"a\": 1.00000000000000000000001x}",
      "{\"a\": 012345678901234567890}",
      // Bad strings: invalid UTF-8 in a value and in a key, a lone surrogate, a bad escape,
      // an unescaped control character, an unterminated string.
      "{\"a\": \"\xff\"}", "{\"a\xc3\": 1}", "{\"a\": \"\xed\xa0\x80\"}",
      "{\"a\": \"\\ud800\"}", "{\"a\": \"\\udc00\"}", "{\"a\": \"\\ud800\\u0041\"}",
      "{\"a\": \"\\ud800\\ue000\"}", "{\"a\": \"\\ud800\\ud800\"}", "{\"a\": \"\\ud800x\"}",
      "{\"a\": \"\\x\"}", "{\"a\": \"\\u12\"}", "{\"a\": \"tab\there\"}",
      std::string("{\"a\": \"nul\0\"}", 13), "{\"a\": \"open}",
  };
  for (const std::string& body : bodies) {
    // With exceptions turned off, malformed text gives a discarded value. The check below tests
    // the list itself: each body must be malformed or, like [1,2], valid JSON that is not an
    // object.
    Json plain = Json::parse(body, nullptr, false);
    EXPECT_TRUE(plain.is_discarded() || !plain.is_object()) << "an object to nlohmann: " << body;
    for (const Result<Json>& parsed : parse_both_ways(body)) {
      EXPECT_EQ(parsed.error(), kNotAnObject) << body;
    }
  }
  // A raw NUL, which nlohmann reads as the end of the text: after the object, or after a
  // number that would otherwise end there.
  using namespace std::string_literals;
  // The s suffix keeps the NULs in the string's length. The literal is split after \x1e because a
  // hex escape takes every hex digit that follows and would swallow the 0. These bodies are not
  // held against Json::parse, which accepts {"a": 1} followed by a NUL.
  for (const std::string& body : {"{\"a\": 1}\0"s, "{}\0\0garbage"s, "{\"a\": [6\0\0\x1e" "0]}"s,
                                  "{\"a\": 12345678901234567890123\0}"s, "{\"a\": true\0}"s}) {
    for (const Result<Json>& parsed : parse_both_ways(body)) {
      EXPECT_EQ(parsed.error(), kNotAnObject) << body;
    }
  }
}

TEST(ParseCommandArguments, NestingDeeperThan512LevelsIsRefused) {
  // Puts the given number of containers around a 1, inside the body's own object, so the total
  // depth is levels + 1. For example, nested(2, '[', ']') gives {"v": [[1]]}, three levels deep.
  auto nested = [](size_t levels, char open, char close) {
    std::string inner;
    for (size_t i = 0; i < levels; ++i) inner += open == '{' ? "{\"k\":" : std::string(1, open);
    inner += "1";
    inner += std::string(levels, close);
    return "{\"v\": " + inner + "}";
  };
  for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    for (const Result<Json>& parsed : parse_both_ways(nested(511, open, close))) {
      EXPECT_TRUE(parsed.ok()) << open;  // 512 with the body
    }
    // One level more than above: 512 containers and the body make 513, the first depth that is
    // refused.
    EXPECT_EQ(parse_command_arguments(nested(512, open, close)).error(), kTooDeep) << open;
    // Deep enough to overflow the stack when copied or printed, were it accepted.
    EXPECT_EQ(parse_command_arguments(nested(30000, open, close)).error(), kTooDeep) << open;
  }
  // Never closed: the depth is what the body is refused for, as it is read first.
  EXPECT_EQ(parse_command_arguments("{\"v\": " + std::string(30000, '[')).error(), kTooDeep);
  // A deep array of bytes is still an array of bytes at the innermost level.
  Json deep = parse_command_arguments(nested(510, '[', ']')).value();
  // A binary value is not an array to nlohmann, so the descent stops at the innermost [1]. If that
  // were stored as a plain array, the loop would step into it, end on the number 1 and fail the
  // check.
  const Json* inner = &deep["v"];
  while (inner->is_array()) inner = &(*inner)[0];
  EXPECT_TRUE(inner->is_binary());
}

TEST(ParseCommandArguments, LargeByteArraysSurviveIntact) {
  std::string body = "{\"bytes\": [";
  // The values run from 0 to 255 over and over, so a byte lost or doubled shifts all that follow
  // it. The body comes to about 357 KB, and the last element gets no comma because a trailing one
  // would be malformed.
  for (int i = 0; i < 100000; ++i) body += std::to_string(i % 256) + (i + 1 < 100000 ? "," : "");
  body += "]}";
  for (const Result<Json>& parsed : parse_both_ways(body)) {
    CommandArgs reader("c", parsed.value());
    std::vector<uint8_t> bytes = reader.bytes("bytes");
    // The size must be asserted before the loop: a failed decode answers an empty vector, and the
    // loop over it would pass without comparing a byte.
    ASSERT_EQ(bytes.size(), 100000u);
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i % 256) << i;
  }
}

}  // namespace
}  // namespace tessaline
