// The main thread's queue: commands run here one at a time, in arrival order.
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
  // Runs queued tasks on the calling thread until quit() is called. Tasks still queued then
  // are dropped without running.
  void run();
  // Safe from any thread; the task that is running finishes first.
  void quit();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool quitting_ = false;
};

}  // namespace tessaline
