#pragma once
// Splits [0, count) into bands and runs fn(begin, end) for each on the
// program's one pool (SharedWorkPool). The calling thread takes bands too,
// and a band is only ever run by the thread that claimed it, so a call made
// from inside a pool task (or while the pool is busy) still finishes: at
// worst the caller runs every band itself. fn must not throw.
#include "platform/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace mq {

// Threads a band job may use: the caller and the pool's workers beside it.
inline int ParallelWorkers() { return std::max(1, SharedWorkPool().Workers()); }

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
  std::atomic<int> next{0};
  SharedWorkPool().Share(std::min(workers, bands) - 1, [&] {
    for (int b; (b = next.fetch_add(1)) < bands;) {
      const int begin = int(int64_t(count) * b / bands), end = int(int64_t(count) * (b + 1) / bands);
      fn(begin, end);
    }
  });
}

}  // namespace mq
