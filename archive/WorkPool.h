#pragma once
// A small fixed pool of worker threads for the archive's pieces. With no
// workers every job runs at once in the submitting thread.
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

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

}  // namespace mq
