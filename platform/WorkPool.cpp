/*
 * Worker threads take packaged tasks from a mutex-guarded queue; each marks itself in a
 * thread-local pointer so OnWorker can tell the pool's own threads. Run either queues a job and
 * wakes one worker, or runs it at once. Share builds on Run: its helper jobs enter body through a
 * shared gate that the caller closes once its own call returns. The destructor sets stop_ and
 * joins the workers after the queue has drained.
 */
#include "platform/WorkPool.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace mq {

namespace {
// Null on any thread that is not a pool's worker.
thread_local const TWorkPool* t_workerOf = nullptr;
}  // namespace

TWorkPool::TWorkPool(int workers) {
  for (int i = 0; i < workers; ++i)
    threads_.emplace_back([this] {
      // Set before Loop, so every job on this thread sees OnWorker true.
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
    // An exception from an inline job is stored in the future, not thrown here.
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

void TWorkPool::Share(int helpers, const std::function<void()>& body) {
  helpers = std::min(helpers, Workers());
  if (helpers <= 0 || OnWorker()) {
    body();
    return;
  }
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;  // the calling thread is done: no helper starts body now
    int running = 0;      // helpers inside body
    std::exception_ptr failure;
  };
  auto gate = std::make_shared<Gate>();
  // Helpers call body through this pointer; the caller waits for running to reach zero, and after
  // closed no helper reads it.
  const std::function<void()>* work = &body;  // lives until every helper that entered has left
  for (int i = 0; i < helpers; ++i)
    Run([gate, work] {
      {
        std::lock_guard<std::mutex> lock(gate->m);
        // A helper that starts after the caller is done returns at once and frees its worker.
        if (gate->closed) return;
        ++gate->running;
      }
      std::exception_ptr failure;
      try {
        (*work)();
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(gate->m);
      // The first helper failure is kept; the caller's own failure takes precedence.
      if (failure && !gate->failure) gate->failure = failure;
      if (--gate->running == 0) gate->cv.notify_all();
    });
  std::exception_ptr failure;
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(gate->m);
  gate->closed = true;
  gate->cv.wait(lock, [&] { return gate->running == 0; });
  if (!failure) failure = gate->failure;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed affinity call falls back to hardware_concurrency, which may be 0, hence the lower
  // bound of 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}

TWorkPool& InlineWorkPool() {
  static TWorkPool none(0);
  return none;
}

TWorkPool& SharedWorkPool() {
  // For example, 32 usable cores give 16 workers.
  static TWorkPool pool(std::clamp(UsableCores(), 1, 16));
  return pool;
}

void TWorkPool::Loop() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      // After stop_ is set, jobs still queued run before the worker returns.
      if (jobs_.empty()) return;  // stopping and nothing left
      task = std::move(jobs_.front());
      jobs_.pop_front();
    }
    task();
  }
}

}  // namespace mq
