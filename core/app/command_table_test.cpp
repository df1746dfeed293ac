/*
 * Follows a command from table lookup through dispatch to its encoded text, then checks the order,
 * re-entry and quit rules of MainLoop. No test starts a thread: tasks are queued first and run on
 * the calling thread, so captured counters and vectors need no lock and the expected orders are
 * exact.
 */
#include "core/app/command_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/app/main_loop.h"

namespace tessaline {
namespace {

TEST(Dispatch, RunsTheHandlerOrReportsTheDecodingFailure) {
  CommandTable table;
  int runs = 0;
  table.add("echo", [&runs](CommandArgs& args, CommandContext&) {
    std::string text = args.string("text");
    if (!args.ok()) return CommandReply::Failure(args.error());
    ++runs;
    return CommandReply::Value(text);
  });
  CommandContext context;
  ASSERT_NE(table.find("echo"), nullptr);
  EXPECT_EQ(table.find("Echo"), nullptr);  // names are case-sensitive

  CommandReply reply = dispatch(*table.find("echo"), "echo", Json{{"text", "hi"}}, context);
  EXPECT_EQ(encode_reply(reply), R"({"ok":true,"value":"hi"})");
  // The empty object has no text key, so the handler returns before ++runs and the count stays at
  // 1.
  reply = dispatch(*table.find("echo"), "echo", Json::object(), context);
  EXPECT_EQ(encode_reply(reply),
            R"({"ok":false,"error":"invalid args `text` for command `echo`: command echo missing required key text"})");
  EXPECT_EQ(runs, 1);
}

TEST(Dispatch, AnEscapingExceptionBecomesOneMessage) {
  // The return type is written out because a body that only throws would be deduced as void.
  CommandHandler throws = [](CommandArgs&, CommandContext&) -> CommandReply {
    throw std::runtime_error("boom");
  };
  CommandContext context;
  EXPECT_EQ(dispatch(throws, "x", Json::object(), context).error, "Internal error: boom");
}

TEST(EncodeReply, KeepsNullValuesAndEscapesBadText) {
  EXPECT_EQ(encode_reply(CommandReply::Nothing()), R"({"ok":true,"value":null})");
  EXPECT_EQ(encode_reply(CommandReply::Failure("Empty path")), R"({"ok":false,"error":"Empty path"})");
  // Text that is not UTF-8 (a file name, say) is replaced rather than failing the reply.
  EXPECT_EQ(encode_reply(CommandReply::Value("a\xFF")), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
  // A value that is JSON text already goes into the envelope as it is.
  EXPECT_EQ(encode_reply(CommandReply::Encoded(R"([{"a":1},"b"])")), R"({"ok":true,"value":[{"a":1},"b"]})");
}

TEST(MainLoop, RunsTasksInOrderAndDropsThoseLeftAtQuit) {
  MainLoop loop;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) loop.post([&order, i] { order.push_back(i); });
  // Quitting is itself a queued task, so 0, 1 and 2 run first; 99 is accepted, since nothing has
  // quit yet, but it is dropped unrun.
  loop.post([&loop] { loop.quit(); });
  loop.post([&order] { order.push_back(99); });
  loop.run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(loop.post([] {}));
}

// The desktop window runs the tasks from its own event loop, which a dialog re-enters.
TEST(MainLoop, HostLoopRunsTasksOneAtATimeEvenWhenReentered) {
  MainLoop loop;
  int wakes = 0;
  loop.post([] {});
  loop.set_wake([&wakes] { ++wakes; });
  EXPECT_EQ(wakes, 1) << "work queued before the host loop started wakes it at once";

  std::vector<std::string> order;
  loop.post([&] {
    order.push_back("dialog opens");
    loop.post([&order] { order.push_back("queued meanwhile"); });
    // This call comes from inside a running task, so it answers true at once and leaves the queue
    // alone.
    EXPECT_TRUE(loop.run_pending()) << "the nested loop must not run the next task";
    order.push_back("dialog closes");
  });
  EXPECT_EQ(wakes, 2);
  // One call drains the queue, including the task posted while the first was running.
  EXPECT_TRUE(loop.run_pending());
  EXPECT_EQ(order, (std::vector<std::string>{"dialog opens", "dialog closes", "queued meanwhile"}));

  loop.post([&loop] { loop.quit(); });
  loop.post([&order] { order.push_back("after quit"); });
  // The quit task runs, then the next pass sees the flag and answers false with one task still
  // queued.
  EXPECT_FALSE(loop.run_pending());
  EXPECT_EQ(order.back(), "queued meanwhile");
  EXPECT_GE(wakes, 5) << "a quit wakes the host loop too";
}

}  // namespace
}  // namespace tessaline
