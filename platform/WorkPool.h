#pragma once
// A small fixed pool of worker threads. With no workers every job runs at
// once in the submitting thread, and so does a job submitted from one of the
// pool's own workers (a job that waits for jobs it submits never waits for
// itself).
//
// SharedWorkPool() is the program's one pool for parallel loops: a loop
// submits its items there (never a thread of its own per item or per run)
// and waits for their futures, or shares its work out with Share.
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

  // Runs body in the calling thread and in up to helpers of the workers at
  // once. body claims its own items until none is left (from a counter the
  // calls share) and returns; Share returns when every call of body that
  // started has returned. A helper that gets a worker only after that never
  // calls body, so Share never waits for a worker: on a busy pool, or on one
  // of its own workers, the calling thread does all the work itself. An
  // exception out of body is thrown again here, once every call has ended.
  void Share(int helpers, const std::function<void()>& body);

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

// The cores this process may run on (at least one).
int UsableCores();

// A pool of no workers: every job runs at once in the thread that submits it.
TWorkPool& InlineWorkPool();

// The program's pool: one worker a usable core (at most 16), made at the
// first use and kept to the end.
TWorkPool& SharedWorkPool();

}  // namespace mq
