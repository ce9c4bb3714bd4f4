#pragma once
// A small fixed pool of worker threads. With no workers every job runs at
// once in the submitting thread, and so does a job submitted from one of the
// pool's own workers (a job that waits for jobs it submits never waits for
// itself).
//
// SharedWorkPool() is the program's one pool for parallel loops: a loop
// submits its items there (never a thread of its own per item) and waits for
// their futures.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace mq {

class TWorkPool {
 public:
  explicit TWorkPool(int workers);
  ~TWorkPool();
  TWorkPool(const TWorkPool&) = delete;
  TWorkPool& operator=(const TWorkPool&) = delete;
  std::future<void> Run(std::function<void()> job);
  int Workers() const { return int(threads_.size()); }
  // True on one of this pool's worker threads.
  bool OnWorker() const;

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

// The program's pool: one worker a core (at least one, at most 16), made at
// the first use and kept to the end.
TWorkPool& SharedWorkPool();

}  // namespace mq
