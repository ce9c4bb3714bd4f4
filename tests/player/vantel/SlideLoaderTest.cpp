// The look-ahead reader: what it reads, when it reads again, what it keeps.
#include "player/common/SlideLoader.h"
#include "support/TestSupport.h"

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using mq::TSlideLoader;

namespace {

// Pictures 1 x 1 pixel whose colour tells which read made them; a read of a
// path named in `held` waits until it is let go.
struct Decoder {
  std::mutex m;
  std::condition_variable cv;
  std::map<QString, int> reads;
  QString held;
  bool inside = false;
  int serial = 0;

  QImage operator()(const QString& path) {
    std::unique_lock<std::mutex> lock(m);
    ++reads[path];
    const int n = ++serial;
    if (path == held) {
      inside = true;
      cv.notify_all();
      cv.wait(lock, [&] { return held.isEmpty(); });
    }
    if (path.endsWith("bad")) throw std::runtime_error("cannot read " + path.toStdString());
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(qRgb(n, 0, 0));
    return img;
  }
  void WaitInside() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return inside; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m);
    held.clear();
    cv.notify_all();
  }
  int Reads(const QString& p) {
    std::lock_guard<std::mutex> lock(m);
    return reads[p];
  }
};

class LoaderFixture : public ::testing::Test {
 protected:
  mqtest::TempFolder dir;
  Decoder decoder;
  TSlideLoader loader{[this](const QString& p) { return decoder(p); }};
  QString File(const char* name) {
    const QString p = dir.file(name);
    EXPECT_TRUE(mqtest::WriteFile(p, name));
    return p;
  }
};

TEST_F(LoaderFixture, ARunningReadIsAwaitedAndAJumpReadsAtOnce) {
  const QString a = File("a"), b = File("b"), c = File("c");
  decoder.held = b;
  loader.Prefetch(b);
  decoder.WaitInside();
  // A jump to another slide does not wait for the read of b.
  EXPECT_FALSE(loader.Take(c).isNull());
  EXPECT_FALSE(loader.LastTakenAhead());
  // b is asked for again while its first read still runs: no second read.
  loader.Prefetch(b);
  decoder.Release();
  EXPECT_FALSE(loader.Take(b).isNull());
  EXPECT_TRUE(loader.LastTakenAhead());
  EXPECT_EQ(decoder.Reads(b), 1);
  // The slide on screen asked for again (Back, Forward, JUMP) is not read again.
  loader.Prefetch(b);
  loader.WaitIdle();
  EXPECT_FALSE(loader.Take(b).isNull());
  EXPECT_TRUE(loader.LastTakenAhead());
  EXPECT_EQ(decoder.Reads(b), 1);
  // A request that was replaced before it was taken is dropped, not used later.
  loader.Prefetch(a);
  loader.WaitIdle();
  loader.Prefetch(c);
  loader.WaitIdle();
  loader.Take(a);
  EXPECT_FALSE(loader.LastTakenAhead());
  EXPECT_EQ(decoder.Reads(a), 2);
}

TEST_F(LoaderFixture, AFailedReadAheadFailsAgainInTheCaller) {
  const QString bad = File("bad");
  loader.Prefetch(bad);
  loader.WaitIdle();
  EXPECT_THROW(loader.Take(bad), std::runtime_error);
  EXPECT_EQ(decoder.Reads(bad), 2);
  loader.Prefetch(dir.file("missing"));
  loader.WaitIdle();
  loader.Drop();
  EXPECT_NO_THROW(loader.Take(dir.file("missing")));  // this decoder reads any name
  EXPECT_FALSE(loader.LastTakenAhead());
}

}  // namespace
