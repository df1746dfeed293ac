// The main thread's queue: commands run one at a time, in arrival order, on the main thread,
// or, for those that need no particular thread, on their caller's when nothing else runs.
//
// The bridge's threads only parse a call, post it and wait for its reply, so a long command
// holds every other call until it ends; work that must outlive a call starts threads of its
// own. A task running on a caller's thread holds back the main thread, and its end wakes the
// main thread for what was queued meanwhile, so tasks never overlap and keep their order.
// Only file work runs on callers' threads: waking the main thread cost about a tenth of a
// save, and GTK's idle dispatch more. The listing stays on the main thread: on a bridge
// thread its many allocations came from a malloc arena given back after every call, and
// listing 50,000 entries took twice as long.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tessaline {

class MainLoop {
 public:
  using Task = std::function<void()>;

  // Queues a task; answers false (and drops it) once the loop has been asked to quit.
  bool post(Task task);
  // Runs the task on the calling thread, now, when no task runs and none waits; else queues
  // it as post does. Tasks still run one at a time and in arrival order. For tasks that need
  // no particular thread: waking the host thread costs more than many of them take.
  bool run_here_or_post(Task task);
  // Runs queued tasks on the calling thread until quit() is called. Tasks still queued then
  // are dropped without running.
  void run();
  // Safe from any thread; the task that is running finishes first.
  void quit();
  bool quitting();

  // For a host event loop (the desktop window's) that runs the tasks on its own thread:
  // wake is called, from any thread, whenever there is something for run_pending() to do
  // (the window schedules a GLib idle callback: g_idle_add is thread-safe).
  void set_wake(std::function<void()> wake);
  // Runs the queued tasks on the calling thread, one after another. Inside a task (a dialog
  // runs a nested event loop) it does nothing, so tasks never overlap: the outer call picks
  // up what was queued meanwhile. Answers false once the loop has been asked to quit.
  bool run_pending();
  // Drops whatever is still queued (after quit), answering its callers, once a task running
  // on a caller's thread has finished. Never from inside a task. The bridge answers a dropped
  // call "Tessaline is shutting down.".
  void drop_pending();

 private:
  // Marks the running task done and wakes the host thread when tasks wait.
  void finish_task();
  // Wakes whatever waits for the loop: run(), drop_pending() and the host's loop.
  void wake_host_thread();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::function<void()> wake_host_;
  bool quitting_ = false;
  bool busy_ = false;     // a task runs, on whichever thread
  bool in_task_ = false;  // only touched on the thread that runs tasks
};

}  // namespace tessaline
