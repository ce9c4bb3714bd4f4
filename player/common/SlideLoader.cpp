#include "platform/BytePath.h"
#include "player/common/SlideLoader.h"

#include <QFile>
#include <sys/stat.h>

namespace mq {

std::optional<FileStamp> FileStamp::Of(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = int64_t(st.st_size);
  s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

TSlideLoader::TSlideLoader(PictureLoader decode) : decode_(std::move(decode)) {}

TSlideLoader::~TSlideLoader() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
    pending_.reset();
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

TSlideLoader::Result TSlideLoader::read(const QString& path) const {
  Result r;
  r.path = path;
  // The state before reading: a change during the read makes it differ.
  r.stamp = FileStamp::Of(path);
  try {
    r.image = decode_(path);
    r.ok = r.stamp.has_value() && !r.image.isNull() && FileStamp::Of(path) == r.stamp;
  } catch (...) {
    r.ok = false;
    r.image = QImage();
  }
  return r;
}

void TSlideLoader::run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return quit_ || pending_.has_value(); });
    if (quit_) return;
    const QString path = *pending_;
    pending_.reset();
    running_ = path;
    lock.unlock();
    Result r = read(path);
    lock.lock();
    running_.reset();
    // A result nobody waits for any more is dropped at once.
    if (!quit_ && wanted_ == path && r.ok) ready_ = std::move(r);
    lock.unlock();
    r = Result();
    lock.lock();
    cv_.notify_all();
  }
}

void TSlideLoader::Prefetch(const QString& path) {
  if (path.isEmpty()) return;
  std::optional<Result> dropped;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(m_);
    wanted_ = path;
    if (ready_ && ready_->path == path) {
      pending_.reset();
      return;
    }
    dropped = std::move(ready_);
    ready_.reset();
    if (kept_ && kept_->path == path) {
      ready_ = kept_;
      pending_.reset();
    } else if (running_ && *running_ == path) {
      pending_.reset();
    } else {
      pending_ = path;
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
  }
  // The picture on screen is shared with the control; holding it further
  // would only keep it alive after the control has let it go.
  if (kept_ && kept_->path != path) kept_.reset();
  cv_.notify_all();
}

QImage TSlideLoader::Take(const QString& path) {
  std::optional<Result> r;
  {
    std::unique_lock<std::mutex> lock(m_);
    if (pending_ && *pending_ == path) pending_.reset();  // not started: read it here instead
    // A read of this very file that runs now is waited for, not started again.
    cv_.wait(lock, [&] { return !(running_ && *running_ == path && wanted_ == path); });
    if (ready_ && ready_->path == path) r = std::move(ready_);
    ready_.reset();
    wanted_.clear();
    pending_.reset();
  }
  kept_.reset();
  lastAhead_ = false;
  if (r && r->ok && r->stamp && FileStamp::Of(path) == r->stamp) {
    lastAhead_ = true;
    kept_ = std::move(r);
    return kept_->image;
  }
  r.reset();
  Result now;
  now.path = path;
  now.stamp = FileStamp::Of(path);
  now.image = decode_(path);  // throws as without look-ahead
  now.ok = now.stamp.has_value() && !now.image.isNull();
  if (now.ok) kept_ = now;
  return now.image;
}

void TSlideLoader::Drop() {
  std::optional<Result> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    pending_.reset();
    wanted_.clear();
    dropped = std::move(ready_);
    ready_.reset();
  }
  kept_.reset();
  cv_.notify_all();
}

void TSlideLoader::WaitIdle() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return !pending_ && !running_; });
}

}  // namespace mq
