// The program's one pool: every parallel loop runs on it, so the process
// never runs more threads than the pool's workers and the fixed ones, and a
// parallel loop started inside a pool task, or while every worker is held,
// still finishes.
#include "archive/backup.h"
#include "container/ZLIBArchive.h"
#include "imagetools/EffectEngine.h"
#include "platform/ParallelBands.h"
#include "platform/WorkPool.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace mq;
using mqtest::TempFolder;

namespace {

// The threads of this process, as the kernel lists them.
int ThreadsNow() {
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

// Samples the thread count while it lives; the most seen, itself included.
class ThreadWatch {
 public:
  ThreadWatch() : watch_([this] {
    while (!stop_.load()) {
      most_.store(std::max(most_.load(), ThreadsNow()));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }) {
    // Counted once before the caller goes on, so the most includes this thread.
    while (most_.load() == 0) std::this_thread::yield();
  }
  ~ThreadWatch() { Stop(); }
  int Stop() {
    stop_.store(true);
    if (watch_.joinable()) watch_.join();
    return most_.load();
  }
  void Reset() { most_.store(ThreadsNow()); }
  int Most() const { return most_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::thread watch_;
};

// A picture of smooth gradients and some detail, Format_RGB32.
QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  return img;
}

// Files of text-like data that deflate to a few pieces each.
QStringList MakeFiles(const QString& folder, int count, int size) {
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QByteArray noise = mqtest::RandomBytes(size / 4, quint32(i + 1));
    QByteArray data;
    data.reserve(size);
    for (int k = 0; data.size() < size; ++k) data += noise.mid((k * 97) % (size / 8), 64) + "slide show picture ";
    data.resize(size);
    const QString f = folder + QStringLiteral("/f%1.bin").arg(i);
    EXPECT_TRUE(mqtest::WriteFile(f, data));
    files << f;
  }
  return files;
}

bool Archive(const QStringList& files, const QString& archive, int threads) {
  TBackupFile cab;
  cab.Threads = threads;
  cab.OnError = [](TBackupFile&, int32_t code, const QString& text) {
    ADD_FAILURE() << "archive error " << code << ": " << text.toStdString();
  };
  return cab.Backup(files, archive);
}

bool Restore(const QString& archive, const QString& dest, int threads) {
  TBackupFile cab;
  cab.Threads = threads;
  cab.OnError = [](TBackupFile&, int32_t code, const QString& text) {
    ADD_FAILURE() << "restore error " << code << ": " << text.toStdString();
  };
  return cab.Restore(archive, dest);
}

// Each index of [0, n) seen once, through ParallelBands.
bool EveryIndexOnce(int n) {
  std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
  ParallelBands(n, 16, [&](int b, int e) {
    for (int i = b; i < e; ++i) seen[size_t(i)].fetch_add(1);
  });
  for (auto& s : seen)
    if (s.load() != 1) return false;
  return true;
}

// Waits for f until the deadline; a loop that never ends would leave threads
// no test can stop, so the program ends at once with the reason.
void MustFinish(std::future<void>& f, const char* what) {
  if (f.wait_for(std::chrono::seconds(240)) == std::future_status::ready) {
    f.get();
    return;
  }
  std::fprintf(stderr, "FAILED: %s did not finish: a parallel loop waited for the pool it ran on\n", what);
  std::fflush(stderr);
  ::_exit(1);
}

}  // namespace

// Parallel loops started from inside pool tasks (more tasks than workers, so
// every worker is taken and more wait) finish, with the results a loop run
// from outside the pool gives.
TEST(WorkPool, ParallelLoopsInsidePoolTasksFinish) {
  TWorkPool& pool = SharedWorkPool();
  TempFolder t;
  const QStringList files = MakeFiles(t.file("src"), 6, 300 << 10);
  ASSERT_TRUE(Archive(files, t.file("ref.cab"), 0));
  QByteArray refBytes;
  {
    QFile f(t.file("ref.cab"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    refBytes = f.readAll();
  }
  QImage blurred = Picture(500, 400);
  GaussianBlurFilter(blurred, 12);
  QImage embossed = Picture(500, 400);
  EmbossFilter(embossed);

  struct Loop {
    const char* name;
    std::function<bool(int task)> run;  // true when the result is right
  };
  const std::vector<Loop> loops = {
      {"parallel bands", [](int) { return EveryIndexOnce(100000); }},
      {"Gaussian blur",
       [&](int) {
         QImage img = Picture(500, 400);
         GaussianBlurFilter(img, 12);
         return img == blurred;
       }},
      {"emboss",
       [&](int) {
         QImage img = Picture(500, 400);
         EmbossFilter(img);
         return img == embossed;
       }},
      {"archive save",
       [&](int task) {
         const QString name = t.file(QStringLiteral("save%1.cab").arg(task));
         if (!Archive(files, name, 0)) return false;
         QFile f(name);
         return f.open(QIODevice::ReadOnly) && f.readAll() == refBytes;
       }},
      {"archive restore",
       [&](int task) {
         const QString dest = t.file(QStringLiteral("out%1").arg(task));
         if (!Restore(t.file("ref.cab"), dest, 0)) return false;
         for (const QString& f : files)
           if (mqtest::ReadFile(dest + u'/' + QFileInfo(f).fileName()) != mqtest::ReadFile(f)) return false;
         return true;
       }},
  };
  for (const Loop& loop : loops) {
    SCOPED_TRACE(loop.name);
    const int tasks = pool.Workers() + 2;
    std::vector<std::future<void>> running;
    std::vector<char> right(size_t(tasks), 0);
    for (int i = 0; i < tasks; ++i)
      running.push_back(pool.Run([&, i] { right[size_t(i)] = loop.run(i) ? 1 : 0; }));
    for (int i = 0; i < tasks; ++i) {
      MustFinish(running[size_t(i)], loop.name);
      EXPECT_TRUE(right[size_t(i)]) << "task " << i;
    }
  }
}

// While every worker of the pool is held, a loop that shares out its work
// runs it all in the calling thread instead of waiting for a worker.
TEST(WorkPool, LoopsFinishWhileEveryWorkerIsHeld) {
  TWorkPool& pool = SharedWorkPool();
  if (pool.Workers() == 0) GTEST_SKIP() << "a pool of no workers runs every job at once";
  QImage blurred = Picture(600, 300);
  GaussianBlurFilter(blurred, 9);

  std::promise<void> release;
  std::shared_future<void> held = release.get_future().share();
  std::atomic<int> holding{0};
  std::vector<std::future<void>> holders;
  for (int i = 0; i < pool.Workers(); ++i)
    holders.push_back(pool.Run([held, &holding] {
      holding.fetch_add(1);
      held.wait();
    }));
  struct Release {
    std::promise<void>& p;
    std::vector<std::future<void>>& all;
    ~Release() {
      p.set_value();
      for (auto& f : all) f.wait();
    }
  } letGo{release, holders};
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       holding.load() < pool.Workers() && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::yield();
  ASSERT_EQ(holding.load(), pool.Workers());

  const auto loops = [&] {
    EXPECT_TRUE(EveryIndexOnce(100000));
    QImage img = Picture(600, 300);
    GaussianBlurFilter(img, 9);
    EXPECT_TRUE(img == blurred);
    QImage pixels;
    TEffectValues e;
    e.PicInvert = true;
    ApplyEffectPixels(Picture(600, 300), nullptr, e, pixels);
    EXPECT_EQ(pixels.pixel(10, 20), Picture(600, 300).pixel(10, 20) ^ 0x00FFFFFFu);
  };
  // Run here, on this thread, with a deadline kept by a thread of the test.
  std::atomic<bool> done{false};
  std::thread guard([&] {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
         !done.load() && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done.load()) {
      std::fprintf(stderr, "FAILED: a loop waited for a worker of the held pool\n");
      std::fflush(stderr);
      ::_exit(1);
    }
  });
  loops();
  done.store(true);
  guard.join();
}

// A large save, restore and effects run keeps the process at the pool's
// workers and the fixed threads (this test's main thread and its watch): no
// loop starts threads of its own, per item or per run.
TEST(WorkPool, LargeRunsStayOnThePool) {
  TWorkPool& pool = SharedWorkPool();
  TempFolder t;
  const QStringList files = MakeFiles(t.file("src"), 16, 1 << 20);
  QStringList small;
  for (int i = 0; i < 400; ++i) {
    const QString f = t.file(QStringLiteral("slides/s%1.jpg").arg(i));
    ASSERT_TRUE(mqtest::WriteFile(f, "picture " + QByteArray::number(i)));
    small << f;
  }
  ThreadWatch watch;
  const int fixed = 2;  // this thread and the watch
  ASSERT_EQ(ThreadsNow(), fixed + pool.Workers()) << "threads other than the pool's ran before the test";

  struct Run {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Run> runs = {
      {"archive save", [&] { EXPECT_TRUE(Archive(files, t.file("big.cab"), 0)); }},
      {"archive save, four workers", [&] { EXPECT_TRUE(Archive(files, t.file("big4.cab"), 4)); }},
      {"archive restore", [&] { EXPECT_TRUE(Restore(t.file("big.cab"), t.file("out"), 0)); }},
      {"archive restore, four workers", [&] { EXPECT_TRUE(Restore(t.file("big4.cab"), t.file("out4"), 4)); }},
      {"project container save",
       [&] {
         TZLBArchive zlb;
         zlb.CreateArchive(t.file("project.mqp"));
         QStringList list = small;
         EXPECT_TRUE(zlb.AddFiles(list));
       }},
      {"Gaussian blur",
       [&] {
         QImage img = Picture(2400, 1600);
         GaussianBlurFilter(img, 16);
       }},
      {"emboss and mosaic",
       [&] {
         QImage img = Picture(2400, 1600);
         EmbossFilter(img);
         MosaicFilter(img, 3);
       }},
      {"picture effects",
       [&] {
         QImage out;
         TEffectValues e;
         e.PicContrast = 30;
         e.PicGrayScale = true;
         ApplyEffectPixels(Picture(2400, 1600), nullptr, e, out);
       }},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    watch.Reset();
    r.run();
    // Threads a loop started stay a moment after it; they count too.
    const int most = std::max(watch.Most(), ThreadsNow());
    EXPECT_LE(most, fixed + pool.Workers()) << r.name << " ran threads beside the pool's " << pool.Workers();
  }
}
