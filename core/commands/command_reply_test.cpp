/*
 * Pins the exact JSON text that replies encode to, for values, lists, empty results and failures.
 * A small record with its own conversion stands in for a command's result type, so each case runs
 * from an operation's outcome through the reply helpers to encode_reply. Comparing whole strings
 * also fixes the key order and the escaping.
 */
#include "core/commands/command_reply.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaline {
namespace {

// A record with its own wire form, declared the way the registrations declare theirs.
struct Point {
  int x = 0, y = 0;
};
Json to_json(const Point& point) { return Json{{"x", point.x}, {"y", point.y}}; }

// Calls to_json on each element, so it fits only lists whose element type has an overload. The
// list of Point takes this path because argument-dependent lookup also searches the namespace of a
// vector's element type; the list of strings goes through Json's own conversion.
template <typename T>
Json to_json(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(to_json(item));
  return array;
}

TEST(Reply, UsesTheRecordsWireFormElseJsonsOwnConversion) {
  struct Case {
    CommandReply reply;
    const char* encoded;
  } cases[] = {
      {reply(Result<Point>::Ok({1, 2})), R"({"ok":true,"value":{"x":1,"y":2}})"},
      {reply(Result<std::vector<Point>>::Ok({{1, 2}, {3, 4}})),
       R"({"ok":true,"value":[{"x":1,"y":2},{"x":3,"y":4}]})"},
      {reply(Result<std::vector<std::string>>::Ok({"a", "b"})), R"({"ok":true,"value":["a","b"]})"},
      {reply(Result<bool>::Ok(true)), R"({"ok":true,"value":true})"},
      {reply(Result<Point>::Error("No point.")), R"({"ok":false,"error":"No point."})"},
      {reply(Status::Ok()), R"({"ok":true,"value":null})"},
      {reply(Status::Error("Gone.")), R"({"ok":false,"error":"Gone."})"},
      {reply_optional(Result<std::optional<Point>>::Ok(Point{5, 6})), R"({"ok":true,"value":{"x":5,"y":6}})"},
      {reply_optional(Result<std::optional<std::string>>::Ok(std::nullopt)), R"({"ok":true,"value":null})"},
      {reply_optional(Result<std::optional<std::string>>::Error("Unreadable.")),
       R"({"ok":false,"error":"Unreadable."})"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_reply(c.reply), c.encoded);
}

TEST(Reply, AFailuresKindFollowsItsMessageAndASuccessHasNone) {
  EXPECT_EQ(encode_reply(with_kind(reply(Status::Error("No \"dialogs\".")), "native_dialogs_unavailable")),
            R"({"ok":false,"error":"No \"dialogs\".","kind":"native_dialogs_unavailable"})");
  // A success passes through with_kind unmarked, so a caller may wrap a reply without first
  // checking ok.
  CommandReply fine = with_kind(reply(Result<int>::Ok(3)), "needs_install");
  EXPECT_FALSE(fine.kind.has_value());
  EXPECT_EQ(encode_reply(fine), R"({"ok":true,"value":3})");
}

}  // namespace
}  // namespace tessaline
