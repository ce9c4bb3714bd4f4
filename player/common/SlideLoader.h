#pragma once
// Reads the next slide's picture ahead, in a thread of its own, while the
// current slide shows. The players ask for every slide picture through Take:
// a picture read ahead is used only when it is for the same file and that
// file is still the one that was read (same file, size and times); otherwise
// the picture is read at once, exactly as it would be without look-ahead, so
// a file that changed or vanished meanwhile is read again or fails as usual.
//
// At most one picture is held ahead; a new request drops it. Together with
// the slide on screen and a decode that a jump left running, no more than
// three slide pictures are alive at any time.
#include <QImage>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace mq {

// Loads a slide picture; throws when it cannot. Called in the look-ahead
// thread as well as in the caller's, so it must not touch widgets.
using PictureLoader = std::function<QImage(const QString& path)>;

// What tells one state of a file from another without reading it.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
  // Nothing when the file cannot be examined (vanished, no permission).
  static std::optional<FileStamp> Of(const QString& path);
};

class TSlideLoader {
 public:
  explicit TSlideLoader(PictureLoader decode);
  ~TSlideLoader();  // waits for a read that runs
  TSlideLoader(const TSlideLoader&) = delete;
  TSlideLoader& operator=(const TSlideLoader&) = delete;

  // Starts reading path ahead; replaces any earlier request. A path that is
  // held already (ahead, or as the picture last taken) is not read again.
  void Prefetch(const QString& path);
  // The picture of path: the one read ahead when it is still valid, else
  // read now with the loader (which throws as it would without look-ahead).
  QImage Take(const QString& path);
  // Forgets every picture held ahead and every request (the show ends).
  void Drop();
  // Waits until no read runs or waits to run (benchmarks, tests).
  void WaitIdle();
  // Whether the last Take was served by the look-ahead.
  bool LastTakenAhead() const { return lastAhead_; }

 private:
  struct Result {
    QString path;
    std::optional<FileStamp> stamp;
    QImage image;
    bool ok = false;
  };
  void run();
  Result read(const QString& path) const;

  PictureLoader decode_;
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<QString> pending_;  // requested, not started
  std::optional<QString> running_;  // being read in the thread
  QString wanted_;                  // the path whose result is to be kept
  std::optional<Result> ready_;     // read ahead, not taken yet
  bool quit_ = false;
  std::thread thread_;
  // The picture last taken, so that asking ahead for the slide on screen
  // (Back, Forward and JUMP leave the index on it) costs nothing.
  std::optional<Result> kept_;
  bool lastAhead_ = false;
};

}  // namespace mq
