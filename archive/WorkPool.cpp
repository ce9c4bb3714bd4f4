/*
 * Runs each job as a packaged task, either at once in the caller or queued for workers that take
 * jobs in submission order under one mutex and sleep on a condition variable between them. A
 * thread-local pointer marks each worker with its pool, so jobs submitted from a worker run
 * inline.
 */
#include "archive/WorkPool.h"

#include <algorithm>

namespace mq {

namespace {
thread_local const TWorkPool* t_workerOf = nullptr;
}  // namespace

TWorkPool::TWorkPool(int workers) {
  for (int i = 0; i < workers; ++i)
    threads_.emplace_back([this] {
      t_workerOf = this;
      Loop();
    });
}

TWorkPool::~TWorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

std::future<void> TWorkPool::Run(std::function<void()> job) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  if (threads_.empty() || OnWorker()) {
    task();
    return done;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(task));
  }
  wake_.notify_one();
  return done;
}

bool TWorkPool::OnWorker() const { return t_workerOf == this; }

TWorkPool& SharedWorkPool() {
  // hardware_concurrency() may report 0; the clamp then gives one worker.
  static TWorkPool pool(std::clamp(int(std::thread::hardware_concurrency()), 1, 16));
  return pool;
}

void TWorkPool::Loop() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      // Queued jobs are drained before a worker exits, so the destructor waits for every job
      // already submitted.
      if (jobs_.empty()) return;  // stopping and nothing left
      task = std::move(jobs_.front());
      jobs_.pop_front();
    }
    task();
  }
}

}  // namespace mq
