#pragma once
// Splits [0, count) into bands and runs fn(begin, end) for each on the
// process's thread pool. The calling thread takes bands too, and a band is
// only ever run by the thread that claimed it, so a call made from inside a
// pool thread (or while the pool is busy) still finishes: at worst the caller
// runs every band itself. fn must not throw.
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace mq {

// Threads a band job may use: the pool's threads and the caller.
inline int ParallelWorkers() { return std::max(1, QThreadPool::globalInstance()->maxThreadCount()); }

// minBand: the smallest band worth a thread of its own.
template <typename Fn>
void ParallelBands(int count, int minBand, Fn&& fn) {
  if (count <= 0) return;
  const int workers = ParallelWorkers();
  // A few bands per thread even out threads that are held up elsewhere.
  const int bands = std::clamp(count / std::max(minBand, 1), 1, workers * 4);
  if (bands <= 1 || workers <= 1) {
    fn(0, count);
    return;
  }
  struct State {
    std::atomic<int> next{0};
    int finished = 0;
    std::mutex m;
    std::condition_variable cv;
  };
  auto st = std::make_shared<State>();
  auto* job = &fn;
  // Claims bands until none is left; a helper that starts after the call has
  // returned finds none and never touches fn.
  auto work = [st, job, count, bands]() {
    int done = 0;
    for (int b; (b = st->next.fetch_add(1)) < bands; ++done) {
      const int begin = int(int64_t(count) * b / bands), end = int(int64_t(count) * (b + 1) / bands);
      (*job)(begin, end);
    }
    if (done > 0) {
      std::lock_guard<std::mutex> lock(st->m);
      st->finished += done;
      if (st->finished == bands) st->cv.notify_all();
    }
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  for (int i = 1; i < std::min(workers, bands); ++i) pool->start(work);
  work();
  std::unique_lock<std::mutex> lock(st->m);
  st->cv.wait(lock, [&] { return st->finished == bands; });
}

}  // namespace mq
