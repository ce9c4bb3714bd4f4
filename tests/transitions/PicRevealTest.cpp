// The transition control: stepping, life cycle, the animation thread's
// hand-over, painting and failures. Time comes from a fake clock, so nothing
// here sleeps; a watchdog ends the program if a hand-over deadlocks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Dialogs.h"
#include "transitions/FramePipeline.h"
#include "transitions/PicReveal.h"

using namespace mq;

namespace {

// If the guarded test does not end within the given seconds, the whole program aborts, so a
// deadlocked hand-over cannot hang the run.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 60)
      : thread_([this, seconds] {
          std::unique_lock<std::mutex> lock(m_);
          // The predicate form of wait_for copes with spurious wake-ups and with a notify that
          // comes before the wait starts.
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: the test did not finish, a hand-over is stuck\n");
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      // done_ is set under the mutex, so the waiting thread cannot miss it between its check and
      // its wait.
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  // Declared last, because members are built in declaration order: the mutex, the condition and
  // done_ already exist when the thread starts.
  std::thread thread_;
};

// Milliseconds that pass only when the code under test waits or a handler
// says a step took time.
struct FakeClock {
  // Atomic because the animation thread's sleep and the GUI thread's tick and handlers all change
  // or read it.
  std::atomic<uint32_t> now{1000};
  // Guards sleeps, which the animation thread appends to. waits is only touched by the thread
  // running the unthreaded loop.
  std::mutex m;
  std::vector<int> sleeps;  // animation thread
  std::vector<int> waits;   // unthreaded loop
  TRevealTiming Timing() {
    TRevealTiming t;
    t.tick = [this] { return now.load(); };
    t.sleep = [this](int ms) {
      {
        std::lock_guard<std::mutex> lock(m);
        sleeps.push_back(ms);
      }
      // A rest costs no real time: it only moves the clock on by what was asked.
      now += uint32_t(ms);
    };
    t.wait = [this](int ms) {
      waits.push_back(ms);
      now += uint32_t(ms);
      // Like a real unthreaded wait, this runs pending events, so timers and queued hand-overs are
      // handled between frames.
      QCoreApplication::processEvents();
    };
    return t;
  }
};

// Runs the event loop until pred holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  // The 50 ms timer makes WaitForMoreEvents return even when nothing else happens, so the deadline
  // is checked.
  QTimer wake;  // lets the loop see the deadline
  wake.start(50);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

QImage Gradient(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 11 + seed) & 255, (seed * 3) & 255));
  return img;
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

std::vector<int> Seq(int from, int to, int by) {
  std::vector<int> v;
  // Both ends are included when the step lands on them: Seq(96, 0, -4) gives 96, 92, ..., 0, which
  // is 25 values.
  for (int p = from; by > 0 ? p <= to : p >= to; p += by) v.push_back(p);
  return v;
}

class FixedRandom : public IRandom {
 public:
  int Random(int n) override { return n > 0 ? n / 2 : 0; }
};

const QRgb kColor = qRgb(0, 0, 0);

struct Rig {
  FakeClock clock;
  std::unique_ptr<TPicReveal> c = std::make_unique<TPicReveal>();
  std::vector<int> progress;
  int completes = 0;
  // Unless a test says otherwise: cross-fade style 118, step 10, a 40 ms frame delay and a black
  // background colour.
  Rig(bool threaded, int style = 118, int step = 10) {
    c->SetThreaded(threaded);
    c->SetTiming(clock.Timing());
    c->SetStyle(style);
    c->SetStep(step);
    c->SetDelay(40);
    c->SetColor(QColor(kColor));
    c->OnProgress = [this](TCustomPicReveal& s) { progress.push_back(s.Progress()); };
    c->OnComplete = [this](TCustomPicReveal&) { ++completes; };
  }
  bool WaitComplete(int n = 1) {
    // Waits for the completion count and for Busy to be false, so the control is idle before the
    // test looks at it.
    return WaitFor([&] { return completes >= n && !c->Busy(); });
  }
};

const char* ModeName(bool threaded) { return threaded ? "threaded" : "unthreaded"; }

}  // namespace

TEST(PicRevealStepping, ProgressSequencesAndFrameDelays) {
  Watchdog dog;
  struct Case {
    int step;
    bool reverse;
    std::vector<int> seq;
  };
  // Step 0 behaves as 1, and a step past 100 stops at 100: 30 gives 30, 60, 90, 100, and 250 gives
  // only 100. Reverse runs count down the same way: 70, 40, 10, 0.
  const std::vector<Case> cases = {
      {0, false, Seq(1, 100, 1)},   {4, false, Seq(4, 100, 4)}, {30, false, {30, 60, 90, 100}},
      {250, false, {100}},          {0, true, Seq(99, 0, -1)},  {4, true, Seq(96, 0, -4)},
      {30, true, {70, 40, 10, 0}},  {250, true, {0}},
  };
  const QImage pic = Gradient(40, 30, 5);
  for (bool threaded : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << ModeName(threaded) << " step " << k.step << (k.reverse ? " reverse" : ""));
      Rig r(threaded, 118, k.step);
      // Each step "takes" 15 ms, so the rest of a 40 ms frame is 25 ms.
      r.c->OnProgress = [&](TCustomPicReveal& s) {
        r.progress.push_back(s.Progress());
        r.clock.now += 15;
      };
      r.c->SetAutoSize(false);
      r.c->SetReverse(k.reverse);
      if (k.reverse) {  // start from the end a forward run leaves
        // As the assertion checks, switching Manual on and off while idle with Reverse set leaves
        // Progress at 100, where a reverse run starts.
        r.c->SetManual(true);
        r.c->SetManual(false);
        ASSERT_EQ(r.c->Progress(), 100);
      }
      r.c->SetPicture(pic);
      r.c->Execute();
      ASSERT_TRUE(r.WaitComplete());
      EXPECT_EQ(r.progress, k.seq);
      EXPECT_EQ(r.completes, 1);
      EXPECT_EQ(r.c->Progress(), k.reverse ? 0 : 100);
      // Forward runs end at the new picture, reverse runs at the old one
      // (the never painted screen: the colour).
      EXPECT_EQ(r.c->DisplayBitmap(), k.reverse ? Solid(40, 30, kColor) : pic);
      // There is one rest between two frames and none after the last. In the threaded case a rest
      // is the 40 ms delay less the 15 ms the handler took.
      const size_t rests = k.seq.size() - 1;
      if (threaded) {
        EXPECT_EQ(r.clock.sleeps, std::vector<int>(rests, 25));
      } else {
        EXPECT_EQ(r.clock.waits, std::vector<int>(rests, 26));
      }
    }
  }
}

TEST(PicRevealLifeCycle, EventOrderPerFrame) {
  Watchdog dog;
  const QImage pic = Gradient(20, 10, 9);
  const QRgb red = qRgb(255, 0, 0);
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    // Style 0 with step 50 and a custom drawing, so both frames, 50 and 100, go through the
    // handlers.
    Rig r(threaded, 0, 50);
    std::vector<std::string> log;
    auto tag = [](const char* what, int p) { return std::string(what) + " " + std::to_string(p); };
    r.c->OnBeforeNewFrame = [&](TCustomPicReveal& s, const QImage& nf, QImage& d) {
      log.push_back(tag("before", s.Progress()));
      EXPECT_EQ(nf, pic);
      EXPECT_EQ(d.pixel(3, 3), kColor) << "the display holds the old picture";
    };
    r.c->OnCustomDraw = [&](TCustomPicReveal& s, const QImage&, QImage& d) {
      log.push_back(tag("custom", s.Progress()));
      d.fill(red);
    };
    r.c->OnAfterNewFrame = [&](TCustomPicReveal& s, const QImage&, QImage& d) {
      log.push_back(tag(d.pixel(3, 3) == red ? "after drawn" : d == pic ? "after new" : "after other", s.Progress()));
    };
    r.c->OnProgress = [&](TCustomPicReveal& s) { log.push_back(tag("progress", s.Progress())); };
    r.c->OnComplete = [&](TCustomPicReveal& s) {
      log.push_back(tag("complete busy", s.Busy()));
      ++r.completes;
    };
    r.c->SetPicture(pic);
    r.c->Execute();
    ASSERT_TRUE(r.WaitComplete());
    // At 50 the custom drawing stays on the display; at 100 the new picture replaces it.
    // OnComplete runs once the control is no longer busy.
    const std::vector<std::string> want = {"before 50",  "custom 50",  "after drawn 50", "progress 50",
                                           "before 100", "custom 100", "after new 100",  "progress 100",
                                           "complete busy 0"};
    EXPECT_EQ(log, want);
  }
}

TEST(PicRevealLifeCycle, StopKeepsTheFrameReachedAndTheNextRunStartsFromTheScreen) {
  Watchdog dog;
  const QImage a = Gradient(40, 30, 1), b = Gradient(40, 30, 77);
  FixedRandom rng;
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    Rig r(threaded, 118, 10);
    r.c->OnProgress = [&](TCustomPicReveal& s) {
      r.progress.push_back(s.Progress());
      // Stop from inside the handler: no OnComplete, and progress stays at 30.
      if (s.Progress() == 30) s.Stop();
    };
    r.c->SetPicture(a);
    r.c->Execute();
    ASSERT_TRUE(WaitFor([&] { return !r.c->Busy(); }));
    EXPECT_EQ(r.completes, 0);
    EXPECT_EQ(r.progress, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(r.c->Progress(), 30);
    // What the stopped display must hold: the cross-fade at 30 of the colour background and
    // picture a.
    const QImage reached = ComposeFrame(Solid(40, 30, kColor), a, 118, 30, 10, rng);
    EXPECT_EQ(r.c->DisplayBitmap(), reached);

    // The next transition's old frame is what the screen shows.
    r.c->RenderScreen();
    // The screen rendered above becomes the old frame of the next run; the first OnBeforeNewFrame
    // call copies it.
    QImage firstOld;
    r.c->OnBeforeNewFrame = [&](TCustomPicReveal&, const QImage&, QImage& d) {
      if (firstOld.isNull()) firstOld = d.copy();
    };
    r.progress.clear();
    r.c->OnProgress = [&](TCustomPicReveal& s) { r.progress.push_back(s.Progress()); };
    r.c->SetPicture(b);
    r.c->Execute();
    ASSERT_TRUE(r.WaitComplete());
    EXPECT_EQ(firstOld, reached);
    // Prepare goes back from 30 to 0 (a frame of its own), then the run.
    std::vector<int> want = {0};
    for (int p : Seq(10, 100, 10)) want.push_back(p);
    EXPECT_EQ(r.progress, want);
    EXPECT_EQ(r.c->DisplayBitmap(), b);
  }
}

TEST(PicRevealLifeCycle, ExecuteWhileBusyIsIgnoredAndANewPictureWaits) {
  Watchdog dog;
  const QImage a = Gradient(40, 30, 1), other = Gradient(50, 20, 3);
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    Rig r(threaded, 118, 10);
    r.c->OnProgress = [&](TCustomPicReveal& s) {
      r.progress.push_back(s.Progress());
      if (s.Progress() == 20) {
        // While running, Execute is ignored, but the new picture is stored and resizes the
        // AutoSize control. The running transition keeps picture a.
        s.SetPicture(other);
        s.Execute();
      }
    };
    r.c->SetPicture(a);
    EXPECT_EQ(r.c->size(), QSize(40, 30));
    r.c->Execute();
    // Threaded, Execute returns while the transition still runs, so this second call lands on a
    // busy control.
    if (threaded) r.c->Execute();  // still running: ignored
    ASSERT_TRUE(r.WaitComplete());
    EXPECT_EQ(r.progress, Seq(10, 100, 10));
    EXPECT_EQ(r.completes, 1);
    EXPECT_EQ(r.c->DisplayBitmap(), a) << "the running transition keeps its new frame";
    EXPECT_EQ(r.c->size(), QSize(50, 20)) << "AutoSize follows the new picture";
  }
}

TEST(PicRevealLifeCycle, ManualModeHoldsTheTransition) {
  Watchdog dog;
  const QImage a = Gradient(40, 30, 1);
  FixedRandom rng;
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    Rig r(threaded, 118, 10);
    r.c->OnProgress = [&](TCustomPicReveal& s) {
      r.progress.push_back(s.Progress());
      // Manual is switched on at 40, and the test waits for it, because in the threaded mode the
      // switch arrives through the event loop.
      if (s.Progress() == 40 && !s.Manual()) s.SetManual(true);
    };
    r.c->SetPicture(a);
    r.c->Execute();
    ASSERT_TRUE(WaitFor([&] { return r.c->Manual(); }));
    EXPECT_TRUE(r.c->Busy());
    // In manual mode SetProgress composes at once and fires OnProgress; that is where 65, 100 and
    // 70 in the sequence come from.
    r.c->SetProgress(65);
    EXPECT_EQ(r.c->DisplayBitmap(), ComposeFrame(Solid(40, 30, kColor), a, 118, 65, 10, rng));
    r.c->SetProgress(100);  // the end value does not end a manual transition
    EXPECT_TRUE(r.c->Busy());
    EXPECT_EQ(r.completes, 0);
    r.c->SetProgress(70);  // going back composes the earlier frame
    // Leaving manual mode goes on from 70 in steps of 10: 80, 90, 100.
    r.c->SetManual(false);
    ASSERT_TRUE(r.WaitComplete());
    EXPECT_EQ(r.progress, (std::vector<int>{10, 20, 30, 40, 65, 100, 70, 80, 90, 100}));
    EXPECT_EQ(r.completes, 1);
    EXPECT_EQ(r.c->DisplayBitmap(), a);
  }
}

TEST(PicRevealLifeCycle, ManualFromTheStartComposesOnlyOnRequest) {
  // Threaded and manual from the start: Execute composes no frame and fires no OnProgress until
  // SetProgress.
  Rig r(true, 118, 10);
  r.c->SetManual(true);
  r.c->SetPicture(Gradient(10, 10, 2));
  r.c->Execute();
  EXPECT_TRUE(r.c->Busy());
  EXPECT_TRUE(r.progress.empty());
  r.c->SetProgress(150);  // above 100 becomes 100
  EXPECT_EQ(r.progress, std::vector<int>{100});
  // Stop ends a manual transition without OnComplete.
  r.c->Stop();
  EXPECT_FALSE(r.c->Busy());
  EXPECT_EQ(r.completes, 0);
}

TEST(PicRevealLifeCycle, RestartFromOnComplete) {
  Watchdog dog;
  const QImage a = Gradient(40, 30, 1), b = Gradient(40, 30, 99);
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    Rig r(threaded, 118, 50);
    r.c->OnComplete = [&](TCustomPicReveal& s) {
      ++r.completes;
      if (r.completes == 1) {
        s.SetPicture(b);
        s.Execute();
      } else {
        s.Stop();  // nothing runs: no effect
      }
    };
    r.c->SetPicture(a);
    r.c->Execute();
    ASSERT_TRUE(r.WaitComplete(2));
    // The second run first goes back from 100 to 0 as a frame of its own, then runs 50 and 100.
    EXPECT_EQ(r.progress, (std::vector<int>{50, 100, 0, 50, 100}));
    EXPECT_EQ(r.completes, 2);
    EXPECT_EQ(r.c->DisplayBitmap(), b);
  }
}

TEST(PicRevealLifeCycle, StopAndExecuteFromTheFirstFrameOfAnInstantSwitch) {
  // What a player does when a slide without transition completes at once and
  // its completion action moves to the next slide.
  Watchdog dog;
  const QImage a = Gradient(40, 30, 1), b = Gradient(40, 30, 50), c2 = Gradient(40, 30, 200);
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    // Style 0 with step 4 still gives a single frame, at 100, so the first frame already completes
    // the run.
    Rig r(threaded, 0, 4);
    r.c->SetPicture(a);
    r.c->Execute();
    ASSERT_TRUE(r.WaitComplete(1));
    EXPECT_EQ(r.progress, std::vector<int>{100});

    bool restarted = false;
    r.c->OnProgress = [&](TCustomPicReveal& s) {
      r.progress.push_back(s.Progress());
      // The flag makes the restart happen once; the restarted transition's own frame at 100 then
      // passes through.
      if (s.Progress() == 100 && !restarted) {
        restarted = true;
        s.Stop();
        s.SetPicture(c2);
        s.Execute();
      }
    };
    r.c->SetPicture(b);
    r.c->Execute();  // its very first frame already ends it
    ASSERT_TRUE(r.WaitComplete(2));
    EXPECT_TRUE(restarted);
    EXPECT_EQ(r.completes, 2) << "the stopped transition never completes, the restarted one once";
    EXPECT_FALSE(r.c->Busy());
    EXPECT_EQ(r.c->DisplayBitmap(), c2);
    // A late completion or step of either transition would show up here.
    r.c->OnComplete = [&](TCustomPicReveal&) { ADD_FAILURE() << "a transition completed twice"; };
    // OnComplete is replaced after both completions, and a zero timer is queued behind whatever is
    // pending. When it has run, any late completion would have failed the test.
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    ASSERT_TRUE(WaitFor([&] { return drained; }));
  }
}

TEST(PicRevealLifeCycle, DestructionWhileRunning) {
  Watchdog dog;
  const QImage a = Gradient(64, 48, 1);
  // Real time here: the thread's rest of the frame must be cut short.
  struct Case {
    const char* name;
    int runUntil;  // progress reached before the control goes
  };
  for (const Case& k : {Case{"at once", 0}, Case{"after some frames", 3}}) {
    SCOPED_TRACE(k.name);
    auto c = std::make_unique<TPicReveal>();
    c->SetStyle(118);
    c->SetStep(1);
    c->SetDelay(60000);
    int progress = 0;
    c->OnProgress = [&](TCustomPicReveal& s) {
      progress = s.Progress();
      // From progress runUntil on, each rest is a minute long, so destruction has to cut the
      // thread's rest short well before the watchdog's 60 s.
      if (progress >= k.runUntil) s.SetDelay(60000);  // from here the thread rests a minute
    };
    c->OnComplete = [&](TCustomPicReveal&) { ADD_FAILURE() << "completed while being destroyed"; };
    c->SetPicture(a);
    // With runUntil 3 there is no delay until progress 3 is reached; with 0 the first rest is
    // already a minute.
    c->SetDelay(k.runUntil ? 0 : 60000);
    c->Execute();
    if (k.runUntil) {
      ASSERT_TRUE(WaitFor([&] { return progress >= k.runUntil; }));
    }
    // The control goes while its thread rests; OnComplete must not fire.
    c.reset();
    QCoreApplication::processEvents();  // late hand-over requests find nothing to do
  }
}

TEST(PicRevealLifeCycle, DestructionFromTheUnthreadedWait) {
  Watchdog dog;
  FakeClock clock;
  TPicReveal* c = new TPicReveal;
  c->SetThreaded(false);
  c->SetStyle(118);
  c->SetStep(10);
  TRevealTiming t = clock.Timing();
  int frames = 0;
  t.wait = [&](int) {
    // The third wait deletes the control from inside its own loop. Clearing c keeps later waits
    // from touching it, and 1000 ms moves the clock past the frame delay.
    if (++frames == 3 && c) {
      delete c;
      c = nullptr;
    }
    clock.now += 1000;
  };
  c->SetTiming(t);
  c->SetPicture(Gradient(10, 10, 1));
  c->Execute();  // returns without touching the control it lost
  EXPECT_EQ(c, nullptr);
}

TEST(PicRevealLifeCycle, StopFromAnotherEventWhileTheThreadRests) {
  // Real time: Stop from a timer while the thread sleeps through a long delay.
  Watchdog dog;
  TPicReveal c;
  c.SetStyle(118);
  c.SetStep(10);
  c.SetDelay(60000);
  int events = 0, completes = 0;
  c.OnProgress = [&](TCustomPicReveal&) { ++events; };
  c.OnComplete = [&](TCustomPicReveal&) { ++completes; };
  c.SetPicture(Gradient(10, 10, 4));
  c.Execute();
  ASSERT_TRUE(WaitFor([&] { return events >= 1; }));
  // Queued to the GUI thread with the control as context. It runs while the animation thread
  // sleeps through its minute.
  QTimer::singleShot(0, &c, [&] { c.Stop(); });
  ASSERT_TRUE(WaitFor([&] { return !c.Busy(); }));
  // Stopped during the rest after the first frame: one event, progress 10, no completion.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(c.Progress(), 10);
}

// --- painting -------------------------------------------------------------

namespace {

QImage Quad() {  // 2 x 2, four colours
  QImage q(2, 2, QImage::Format_RGB32);
  q.setPixel(0, 0, qRgb(255, 0, 0));
  q.setPixel(1, 0, qRgb(0, 255, 0));
  q.setPixel(0, 1, qRgb(0, 0, 255));
  q.setPixel(1, 1, qRgb(255, 255, 0));
  return q;
}

// Shows a picture at once (style 0) on a control of the given size.
void ShowPicture(TPicReveal& c, const QImage& pic) {
  // Unthreaded with style 0, so Execute has finished the switch before it returns, as the
  // assertion checks.
  c.SetThreaded(false);
  c.SetStyle(0);
  c.SetPicture(pic);
  c.Execute();
  ASSERT_FALSE(c.Busy());
}

}  // namespace

TEST(PicRevealPaint, Backgrounds) {
  const QRgb col = qRgb(9, 9, 9);
  const QImage quad = Quad();
  QImage four(4, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) four.setPixel(x, y, qRgb(x * 60, y * 60, 200));
  struct Probe {
    int x, y;
    QRgb want;
  };
  struct Case {
    const char* name;
    TBackgroundMode mode;
    QImage bg;
    QSize client;
    std::vector<Probe> probes;
  };
  // Tiling repeats the 2 x 2 every 2 pixels, so x=4 is column 0 again. Stretching 2 x 2 to 10 x 10
  // gives each pixel 5 x 5, so (4, 4) is still source (0, 0) and (5, 0) is source (1, 0). A
  // centred 4 x 4 in 10 x 10 starts at 3, and in 2 x 2 at -1, so client (0, 0) shows source (1,
  // 1).
  const std::vector<Case> cases = {
      {"tiled", TBackgroundMode::bmTiled, quad, {5, 3},
       {{0, 0, quad.pixel(0, 0)}, {1, 0, quad.pixel(1, 0)}, {2, 1, quad.pixel(0, 1)}, {3, 1, quad.pixel(1, 1)},
        {4, 2, quad.pixel(0, 0)}}},
      {"tiled tiny", TBackgroundMode::bmTiled, Solid(1, 1, qRgb(1, 2, 3)), {300, 200},
       {{0, 0, qRgb(1, 2, 3)}, {299, 199, qRgb(1, 2, 3)}, {150, 77, qRgb(1, 2, 3)}}},
      {"stretched", TBackgroundMode::bmStretched, quad, {10, 10},
       {{0, 0, quad.pixel(0, 0)}, {4, 4, quad.pixel(0, 0)}, {5, 0, quad.pixel(1, 0)}, {0, 9, quad.pixel(0, 1)},
        {9, 9, quad.pixel(1, 1)}}},
      {"centred", TBackgroundMode::bmCentered, four, {10, 10},
       {{2, 2, col}, {3, 3, four.pixel(0, 0)}, {6, 6, four.pixel(3, 3)}, {7, 7, col}, {6, 3, four.pixel(3, 0)}}},
      {"centred larger than the client", TBackgroundMode::bmCentered, four, {2, 2},
       {{0, 0, four.pixel(1, 1)}, {1, 1, four.pixel(2, 2)}}},
      {"none", TBackgroundMode::bmNone, quad, {4, 4}, {{0, 0, col}, {3, 3, col}}},
      {"empty picture", TBackgroundMode::bmTiled, QImage(), {4, 4}, {{0, 0, col}, {3, 3, col}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TPicReveal c;
    c.SetColor(QColor(col));
    // The screen is rendered at the client size, as the next assertion checks.
    c.resize(k.client);
    c.SetBgMode(k.mode);
    c.SetBgPicture(k.bg);
    const QImage screen = c.RenderScreen();
    ASSERT_EQ(screen.size(), k.client);
    for (const Probe& p : k.probes) EXPECT_EQ(screen.pixel(p.x, p.y), p.want) << p.x << "," << p.y;
  }
}

TEST(PicRevealPaint, PicturePlacement) {
  const QRgb col = qRgb(9, 9, 9);
  const QImage g30 = Gradient(30, 30, 3), g20x10 = Gradient(20, 10, 5), quad = Quad(), g4 = Gradient(4, 4, 8);
  struct Probe {
    int x, y;
    QRgb want;
  };
  struct Case {
    const char* name;
    QImage pic;
    QSize client;
    bool center, stretch, fine;
    std::vector<Probe> probes;
  };
  // The 30 x 30 picture centred in 10 x 10 starts at -10, so client (0, 0) shows its pixel (10,
  // 10). The 20 x 10 picture fitted to 40 x 40 becomes 40 x 20 at y=10: rows 9 and 30 are colour,
  // and (20, 20) maps to source (10, 5).
  const std::vector<Case> cases = {
      {"at the top-left corner", g4, {10, 10}, false, false, false,
       {{0, 0, g4.pixel(0, 0)}, {3, 3, g4.pixel(3, 3)}, {4, 4, col}, {9, 0, col}}},
      {"centred", g4, {10, 10}, true, false, false, {{2, 2, col}, {3, 3, g4.pixel(0, 0)}, {6, 6, g4.pixel(3, 3)}}},
      {"centred, larger than the client", g30, {10, 10}, true, false, false,
       {{0, 0, g30.pixel(10, 10)}, {9, 9, g30.pixel(19, 19)}, {5, 0, g30.pixel(15, 10)}}},
      {"stretched", quad, {10, 20}, false, true, false,
       {{0, 0, quad.pixel(0, 0)}, {4, 9, quad.pixel(0, 0)}, {5, 9, quad.pixel(1, 0)}, {0, 10, quad.pixel(0, 1)},
        {9, 19, quad.pixel(1, 1)}}},
      {"stretched keeping the aspect", g20x10, {40, 40}, false, true, true,
       {{0, 9, col}, {0, 10, g20x10.pixel(0, 0)}, {39, 29, g20x10.pixel(19, 9)}, {0, 30, col}, {20, 20, g20x10.pixel(10, 5)}}},
      {"stretch wins over centre", quad, {10, 20}, true, true, false, {{0, 0, quad.pixel(0, 0)}, {9, 19, quad.pixel(1, 1)}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TPicReveal c;
    c.SetColor(QColor(col));
    // With AutoSize off, SetPicture does not resize the control to the picture, so the client size
    // of each case holds.
    c.SetAutoSize(false);
    c.resize(k.client);
    c.SetCenter(k.center);
    c.SetStretch(k.stretch);
    c.SetStretchFine(k.fine);
    ShowPicture(c, k.pic);
    const QImage screen = c.RenderScreen();
    for (const Probe& p : k.probes) EXPECT_EQ(screen.pixel(p.x, p.y), p.want) << p.x << "," << p.y;
    // The widget shows the same pixels as the buffer.
    const QImage shown = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // grab renders the widget through its paint event, and the conversion makes its pixels
    // comparable with the buffer's.
    for (const Probe& p : k.probes) EXPECT_EQ(shown.pixel(p.x, p.y), p.want) << "shown " << p.x << "," << p.y;
  }
}

TEST(PicRevealPaint, CentredPictureRectangleHasNegativeOffsets) {
  TPicReveal c;
  c.SetAutoSize(false);
  c.resize(10, 10);
  c.show();
  c.SetCenter(true);
  ShowPicture(c, Gradient(31, 25, 1));
  // Offsets are halves of the difference rounded toward zero: (10 - 31) / 2 = -10.5 gives -10, and
  // (10 - 25) / 2 = -7.5 gives -7.
  EXPECT_EQ(c.PictureRect(), QRect(-10, -7, 31, 25));
  // After the resize: (41 - 31) / 2 = 5 and (30 - 25) / 2 = 2.
  c.resize(41, 30);  // resizing places it again
  EXPECT_EQ(c.PictureRect(), QRect(5, 2, 31, 25));
}

// --- failures -------------------------------------------------------------

TEST(PicRevealFailures, EmptyClientAreaAndEmptyPicture) {
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "aspect" : "stretch");
    TPicReveal c;
    c.SetAutoSize(false);
    // With a 0 x 0 client, Execute ends at once and the display bitmap holds the picture as it is.
    // There is no screen to render until the control has a size.
    c.resize(0, 0);
    c.SetStretch(true);
    c.SetStretchFine(fine);
    c.SetStyle(118);
    c.SetThreaded(false);
    FakeClock clock;
    c.SetTiming(clock.Timing());
    c.SetPicture(Gradient(20, 10, 1));
    c.Execute();
    EXPECT_FALSE(c.Busy());
    EXPECT_EQ(c.DisplayBitmap(), Gradient(20, 10, 1));
    EXPECT_TRUE(c.RenderScreen().isNull());
    c.resize(8, 8);
    EXPECT_EQ(c.RenderScreen().size(), QSize(8, 8));
  }
  TPicReveal c;
  int changes = 0;
  c.OnChange = [&](TCustomPicReveal&) { ++changes; };
  c.SetPicture(QImage());
  // Only one OnChange is counted over SetPicture and Execute together.
  c.Execute();  // no picture: nothing starts
  EXPECT_FALSE(c.Busy());
  EXPECT_EQ(changes, 1);
}

TEST(PicRevealFailures, AFailingFirstFrameLeavesTheControlIdle) {
  TPicReveal c;
  c.SetThreaded(false);
  c.SetStyle(118);
  FakeClock clock;
  c.SetTiming(clock.Timing());
  c.SetReverse(true);  // Prepare composes the frame at 100
  // The throw in the first frame leaves Execute, and the control must not stay busy. Without the
  // handler, the next Execute completes within the call, since the fake clock makes every wait
  // instant.
  c.OnBeforeNewFrame = [](TCustomPicReveal&, const QImage&, QImage&) { throw std::runtime_error("cannot draw"); };
  c.SetPicture(Gradient(10, 10, 1));
  EXPECT_THROW(c.Execute(), std::runtime_error);
  EXPECT_FALSE(c.Busy());
  c.OnBeforeNewFrame = nullptr;
  int completes = 0;
  c.OnComplete = [&](TCustomPicReveal&) { ++completes; };
  c.Execute();
  EXPECT_EQ(completes, 1);
}

TEST(PicRevealFailures, AFailingHandlerEndsTheTransition) {
  Watchdog dog;
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(ModeName(threaded));
    // The fake dialogs record message texts; in the threaded mode that is where the handler's
    // exception ends up.
    ScopedFakeDialogs dialogs;
    Rig r(threaded, 118, 10);
    r.c->OnProgress = [&](TCustomPicReveal& s) {
      r.progress.push_back(s.Progress());
      if (s.Progress() == 20) throw std::runtime_error("handler failed");
    };
    r.c->SetPicture(Gradient(10, 10, 1));
    if (threaded) {
      r.c->Execute();
      ASSERT_TRUE(WaitFor([&] { return !r.c->Busy(); }));
      EXPECT_EQ(dialogs.fake.Messages(), QStringList{"handler failed"});
    } else {
      EXPECT_THROW(r.c->Execute(), std::runtime_error);  // reaches the caller of Execute
      EXPECT_FALSE(r.c->Busy());
    }
    EXPECT_EQ(r.progress, (std::vector<int>{10, 20}));
    EXPECT_EQ(r.completes, 0);
  }
}

// --- properties -----------------------------------------------------------

TEST(PicRevealProperties, DefaultsAndLimits) {
  TPicReveal c;
  EXPECT_TRUE(c.AutoSize());
  EXPECT_EQ(c.BgMode(), TBackgroundMode::bmTiled);
  EXPECT_EQ(c.Delay(), 40);
  EXPECT_EQ(c.Step(), 4);
  EXPECT_EQ(c.Style(), 51);
  EXPECT_TRUE(c.Threaded());
  EXPECT_EQ(c.ThreadPriority(), TThreadPriority::tpNormal);
  EXPECT_FALSE(c.Manual() || c.Center() || c.Stretch() || c.StretchFine() || c.Reverse() || c.Busy());
  EXPECT_EQ(c.size(), QSize(100, 100));
  EXPECT_TRUE(c.testAttribute(Qt::WA_OpaquePaintEvent));

  struct StepCase {
    int in, out;
  };
  // Steps are kept between 1 and 100.
  for (StepCase s : {StepCase{0, 1}, {-3, 1}, {1, 1}, {100, 100}, {250, 100}, {37, 37}}) {
    c.SetStep(s.in);
    EXPECT_EQ(c.Step(), s.out) << s.in;
  }
  c.SetStyle(200);
  EXPECT_EQ(c.Style(), 200);
  // 129 + 256 is kept as 129, the value modulo 256, while 200 stays as it is. The delay is capped
  // at 65535.
  c.SetStyle(129 + 256);
  EXPECT_EQ(c.Style(), 129);
  c.SetDelay(70000);
  EXPECT_EQ(c.Delay(), 65535);
}

TEST(PicRevealProperties, AutoSizeAndAlignment) {
  QWidget parent;
  parent.resize(200, 120);
  parent.show();
  auto* c = new TPicReveal(&parent);
  c->SetPicture(Gradient(40, 30, 1));
  EXPECT_EQ(c->size(), QSize(40, 30));
  // An alClient control fills its parent and follows the parent's later resizes; AutoSize leaves
  // it alone.
  c->SetAlign(TAlign::alClient);
  EXPECT_EQ(c->geometry(), QRect(0, 0, 200, 120));
  c->SetPicture(Gradient(10, 10, 1));  // AutoSize does not resize an aligned control
  EXPECT_EQ(c->size(), QSize(200, 120));
  parent.resize(300, 100);
  EXPECT_EQ(c->size(), QSize(300, 100));
  c->SetAlign(TAlign::alNone);
  c->SetAutoSize(false);
  c->SetAutoSize(true);  // switching it on sizes the control to the picture
  EXPECT_EQ(c->size(), QSize(10, 10));
}

TEST(PicRevealProperties, ClearAndManualWhileIdle) {
  TPicReveal c;
  ShowPicture(c, Gradient(10, 10, 1));
  EXPECT_FALSE(c.DisplayBitmap().isNull());
  c.Clear();
  EXPECT_TRUE(c.DisplayBitmap().isNull());
  c.SetReverse(true);
  // While idle, Manual with Reverse set puts progress at 100; with Reverse off, leaving Manual
  // puts it at 0.
  c.SetManual(true);
  EXPECT_EQ(c.Progress(), 100);
  c.SetReverse(false);
  c.SetManual(false);
  EXPECT_EQ(c.Progress(), 0);
  // While busy, Clear does nothing.
  c.SetManual(true);
  // Busy in manual mode at 50, so the Clear below is ignored. Stop then ends the transition.
  c.SetPicture(Gradient(10, 10, 2));
  c.Execute();
  c.SetProgress(50);
  c.Clear();
  EXPECT_FALSE(c.DisplayBitmap().isNull());
  c.Stop();
}

TEST(PicRevealLifeCycle, UnthreadedWaitRunsTheEventLoopAndStopCutsItShort) {
  // The real wait between steps: events (here a timer that stops the
  // transition) run while the loop waits through a minute-long delay.
  Watchdog dog(20);  // well below the delay
  TPicReveal c;
  c.SetThreaded(false);
  c.SetStyle(118);
  c.SetStep(25);
  c.SetDelay(60000);
  std::vector<int> seen;
  int completes = 0;
  c.OnProgress = [&](TCustomPicReveal& s) { seen.push_back(s.Progress()); };
  c.OnComplete = [&](TCustomPicReveal&) { ++completes; };
  c.SetPicture(Gradient(10, 10, 4));
  // The timer is queued before Execute and runs inside the first wait, since the unthreaded wait
  // runs the event loop. Execute returns once that Stop has ended it.
  QTimer::singleShot(0, &c, [&] { c.Stop(); });
  c.Execute();  // returns once the timer's Stop has ended the wait
  EXPECT_FALSE(c.Busy());
  EXPECT_EQ(seen, std::vector<int>{25});
  EXPECT_EQ(completes, 0);

  // Switching Manual on from an event leaves the wait as well.
  seen.clear();
  c.SetPicture(Gradient(10, 10, 5));
  // The second run starts with the frame that goes back from 25 to 0, then 25. Manual switched on
  // inside the wait makes Execute return with the control still busy.
  QTimer::singleShot(0, &c, [&] { c.SetManual(true); });
  c.Execute();
  EXPECT_TRUE(c.Busy());
  EXPECT_EQ(seen, (std::vector<int>{0, 25}));
  c.SetDelay(0);
  // Unthreaded, leaving Manual runs the remaining frames inside this call, so the run has
  // completed when it returns.
  c.SetManual(false);  // runs to the end with the shortest waits
  EXPECT_FALSE(c.Busy());
  EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(completes, 1);
}

TEST(PicRevealPaint, EachFrameIsPaintedAtOnce) {
  // A visible control repaints the changed area inside the step itself,
  // before any event runs; hidden, it only composes.
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "visible" : "hidden");
    TPicReveal c;
    c.SetColor(QColor(kColor));
    c.SetAutoSize(false);
    c.resize(30, 20);
    c.SetCenter(true);
    c.SetStyle(118);
    c.SetManual(true);
    if (visible) {
      c.show();
      // Only an exposed window paints, so the test waits for exposure before composing.
      ASSERT_TRUE(WaitFor([&] { return c.windowHandle() && c.windowHandle()->isExposed(); }));
    }
    const QImage before = c.RenderScreen().copy();
    c.SetPicture(Gradient(10, 10, 6));
    c.Execute();
    c.SetProgress(60);
    const QImage& screen = c.ScreenBuffer();
    // The 10 x 10 picture centred in 30 x 20 starts at (10, 5), so screen (14, 9) is picture pixel
    // (4, 4).
    const QRgb shown = screen.pixel(10 + 4, 5 + 4);
    if (visible) {
      EXPECT_EQ(shown, c.DisplayBitmap().pixel(4, 4));
    } else {
      // Hidden, the screen buffer keeps what it showed before the frame was composed.
      EXPECT_EQ(shown, before.pixel(14, 9));
    }
    c.Stop();
  }
}
