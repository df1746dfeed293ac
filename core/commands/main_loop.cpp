#include "core/commands/main_loop.h"

namespace tessaline {

bool MainLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quitting_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_host_thread();
  return true;
}

bool MainLoop::run_here_or_post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quitting_) return false;
    if (busy_ || !tasks_.empty()) {
      tasks_.push_back(std::move(task));
      task = nullptr;
    } else {
      busy_ = true;
    }
  }
  if (!task) {
    wake_host_thread();
    return true;
  }
  task();
  task = nullptr;  // what it holds goes before the next task starts
  finish_task();
  return true;
}

void MainLoop::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quitting_ || (!tasks_.empty() && !busy_); });
      if (quitting_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      busy_ = true;
    }
    task();
    task = nullptr;
    finish_task();
  }
  drop_pending();
}

void MainLoop::finish_task() {
  bool waiting;
  bool quitting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    waiting = !tasks_.empty();
    quitting = quitting_;
  }
  // The host only when there is work for it; drop_pending, which waits for this task, only
  // runs once quitting. Waking an idle main thread for nothing costs a call two switches.
  if (waiting) {
    wake_host_thread();
  } else if (quitting) {
    wake_.notify_all();
  }
}

void MainLoop::wake_host_thread() {
  std::function<void()> wake_host;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_host = wake_host_;
  }
  wake_.notify_all();
  if (wake_host) wake_host();
}

void MainLoop::quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
  }
  wake_host_thread();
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
    pending = quitting_ || !tasks_.empty();
  }
  if (wake && pending) wake();
}

bool MainLoop::run_pending() {
  if (in_task_) return true;
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quitting_) return false;
      // A task running on another thread wakes the host again when it is done.
      if (tasks_.empty() || busy_) return true;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      busy_ = true;
    }
    in_task_ = true;
    task();
    task = nullptr;
    in_task_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
  }
}

void MainLoop::drop_pending() {
  std::deque<Task> dropped;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A task on a caller's thread finishes first, as one on the main thread does.
    wake_.wait(lock, [this] { return !busy_; });
    dropped.swap(tasks_);
  }
  // Destroying the dropped tasks outside the lock lets them answer their callers.
}

}  // namespace tessaline
