#include "core/app/main_loop.h"

namespace tessaline {

bool MainLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quitting_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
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
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);
  }
  // Destroying the dropped tasks outside the lock lets them answer their callers.
}

void MainLoop::quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
  }
  wake_.notify_all();
}

}  // namespace tessaline
