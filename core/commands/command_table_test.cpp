#include "core/commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/commands/main_loop.h"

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
  reply = dispatch(*table.find("echo"), "echo", Json::object(), context);
  EXPECT_EQ(encode_reply(reply),
            R"({"ok":false,"error":"invalid args `text` for command `echo`: command echo missing required key text"})");
  EXPECT_EQ(runs, 1);
}

TEST(Dispatch, AnEscapingExceptionBecomesOneMessage) {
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
    EXPECT_TRUE(loop.run_pending()) << "the nested loop must not run the next task";
    order.push_back("dialog closes");
  });
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(loop.run_pending());
  EXPECT_EQ(order, (std::vector<std::string>{"dialog opens", "dialog closes", "queued meanwhile"}));

  loop.post([&loop] { loop.quit(); });
  loop.post([&order] { order.push_back("after quit"); });
  EXPECT_FALSE(loop.run_pending());
  EXPECT_EQ(order.back(), "queued meanwhile");
  EXPECT_GE(wakes, 5) << "a quit wakes the host loop too";
}

// A gate a task waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Tasks for any thread run on their caller only when the loop is idle; otherwise they wait
// their turn like the rest, so no two tasks ever overlap and arrival order holds.
TEST(MainLoop, TasksForAnyThreadRunOnTheCallerOnlyWhenNothingElseRuns) {
  MainLoop loop;
  std::thread main_thread([&loop] { loop.run(); });
  std::mutex lock;
  std::vector<std::string> order;
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  auto task = [&](std::string name, Gate* gate = nullptr) {
    return [&, name, gate] {
      most_running = std::max(most_running.load(), ++running);
      if (gate) gate->wait();
      {
        std::lock_guard<std::mutex> hold(lock);
        order.push_back(name + (std::this_thread::get_id() == main_thread.get_id() ? " on main" : " here"));
      }
      --running;
    };
  };
  auto order_now = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return order;
  };

  ASSERT_TRUE(loop.run_here_or_post(task("idle")));
  EXPECT_EQ(order_now(), (std::vector<std::string>{"idle here"})) << "runs before returning";

  // Behind a task running on another caller: what is posted meanwhile waits for it.
  Gate caller_gate;
  Gate caller_started;
  std::thread caller([&] {
    loop.run_here_or_post([&] {
      caller_started.open();
      task("caller", &caller_gate)();
    });
  });
  caller_started.wait();
  loop.post(task("posted while the caller runs"));
  ASSERT_TRUE(loop.run_here_or_post(task("for any thread while the caller runs")));
  EXPECT_EQ(order_now().size(), 1u);
  caller_gate.open();
  caller.join();

  // Behind a task on the main thread: queued, and run there after it, in arrival order.
  Gate main_gate;
  Gate started;
  loop.post([&] { started.open(); });
  loop.post(task("main", &main_gate));
  started.wait();
  ASSERT_TRUE(loop.run_here_or_post(task("behind main")));
  loop.post(task("posted after"));
  main_gate.open();
  Gate done;
  loop.post([&] { done.open(); });
  done.wait();
  loop.quit();
  main_thread.join();

  EXPECT_EQ(order_now(),
            (std::vector<std::string>{"idle here", "caller here", "posted while the caller runs on main",
                                      "for any thread while the caller runs on main", "main on main",
                                      "behind main on main", "posted after on main"}));
  EXPECT_EQ(most_running.load(), 1);
}

// The same with the desktop window's loop: a task running on another caller holds back the
// host loop, which is woken again when it is done.
TEST(MainLoop, HostLoopWaitsForATaskRunningOnAnotherCaller) {
  MainLoop loop;
  std::atomic<int> wakes{0};
  loop.set_wake([&wakes] { ++wakes; });
  Gate gate;
  Gate started;
  std::thread caller([&] {
    loop.run_here_or_post([&] {
      started.open();
      gate.wait();
    });
  });
  started.wait();
  bool ran = false;
  loop.post([&ran] { ran = true; });
  const int wakes_before = wakes.load();
  EXPECT_TRUE(loop.run_pending());
  EXPECT_FALSE(ran) << "the host loop must not run a task beside the caller's";
  gate.open();
  caller.join();
  EXPECT_GT(wakes.load(), wakes_before) << "the caller's end wakes the host loop";
  EXPECT_TRUE(loop.run_pending());
  EXPECT_TRUE(ran);
}

// Quitting lets a task running on a caller's thread finish before the loop's end drops the
// rest: the exit that follows must not cut a save short.
TEST(MainLoop, QuitWaitsForATaskRunningOnAnotherCaller) {
  MainLoop loop;
  Gate gate;
  Gate started;
  std::atomic<bool> finished{false};
  std::thread caller([&] {
    loop.run_here_or_post([&] {
      started.open();
      gate.wait();
      finished = true;
    });
  });
  started.wait();
  loop.quit();
  EXPECT_FALSE(loop.run_here_or_post([] {})) << "nothing new starts once quitting";
  auto ended = std::async(std::launch::async, [&] {
    loop.drop_pending();
    return finished.load();
  });
  // Failing code returns at once; correct code keeps waiting, so this only costs the wait.
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  gate.open();
  EXPECT_TRUE(ended.get()) << "the caller's task finished before the queue was dropped";
  caller.join();
}

}  // namespace
}  // namespace tessaline
