/*
 * Runs posted tasks one at a time, either in run(), which blocks, or in run_pending(), which a
 * host event loop calls after the wake callback. One mutex guards the queue, the quit flag and the
 * callback. Tasks and callbacks are called outside it, so they can post or quit without
 * deadlocking.
 */
#include "core/app/main_loop.h"

namespace tessaline {

bool MainLoop::post(Task task) {
  std::function<void()> wake_host;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quitting_) return false;
    tasks_.push_back(std::move(task));
    wake_host = wake_host_;
  }
  wake_.notify_one();
  if (wake_host) wake_host();
  return true;
}

void MainLoop::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quitting_ || !tasks_.empty(); });
      if (quitting_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  drop_pending();
}

void MainLoop::quit() {
  std::function<void()> wake_host;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
    wake_host = wake_host_;
  }
  wake_.notify_all();
  if (wake_host) wake_host();
}

bool MainLoop::quitting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return quitting_;
}

void MainLoop::set_wake(std::function<void()> wake) {
  bool pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_host_ = wake;
    // Work or a quit from before the callback was set had no callback to call, so it is signalled
    // now.
    pending = quitting_ || !tasks_.empty();
  }
  if (wake && pending) wake();
}

bool MainLoop::run_pending() {
  // A task that runs a nested event loop can get back here; answering true keeps tasks from
  // overlapping.
  if (in_task_) return true;
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quitting_) return false;
      if (tasks_.empty()) return true;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    in_task_ = true;
    task();
    in_task_ = false;
  }
}

void MainLoop::drop_pending() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);
  }
  // Destroying the dropped tasks outside the lock lets them answer their callers.
}

}  // namespace tessaline
