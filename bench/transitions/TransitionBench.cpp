// One cross-fade step and one full step of the transition control (frame,
// invalidation and an offscreen paint), as ratios to a memcpy of one frame
// measured in the same run. Targets: cross-fade <= 3x the memcpy; a full step
// at 1920 x 1080 <= 15 ms.
//
// Frame sizes: MQ_BENCH_SIZES="1920x1080,3840x2160" (the default).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "transitions/FramePipeline.h"
#include "transitions/PicReveal.h"

namespace {

// Entries that sscanf cannot read as two ints, or with a side outside 1..16384, are skipped:
// "1920x1080,,0x5" yields only 1920x1080. An unset or empty variable gives the two default sizes.
std::vector<std::pair<int, int>> Sizes() {
  std::vector<std::pair<int, int>> out;
  const char* env = std::getenv("MQ_BENCH_SIZES");
  std::string s = env && *env ? env : "1920x1080,3840x2160";
  size_t pos = 0;
  while (pos < s.size()) {
    size_t comma = s.find(',', pos);
    if (comma == std::string::npos) comma = s.size();
    int w = 0, h = 0;
    if (std::sscanf(s.substr(pos, comma - pos).c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 &&
        h <= 16384)
      out.emplace_back(w, h);
    pos = comma + 1;
  }
  return out;
}

// Channels wrap at 256; seeds 1 and 99 shift red by 98, so the old and new frames differ at every
// pixel.
QImage Pattern(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x + seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255);
  }
  return img;
}

// Always returns the middle value n/2 (0 for n <= 0), so every run makes the same random choices.
class FixedRandom : public mq::IRandom {
 public:
  int Random(int n) override { return n > 0 ? n / 2 : 0; }
};

void BM_Memcpy(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QImage src = Pattern(w, h, 1);
  QImage dst(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    // The baseline: one copy of a whole frame, 1920 * 1080 * 4 = 8,294,400 bytes at 1920x1080.
    std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
    benchmark::DoNotOptimize(dst.bits());
    benchmark::ClobberMemory();
  }
}

void BM_CrossFadeStep(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QImage oldF = Pattern(w, h, 1), newF = Pattern(w, h, 99);
  QImage display = oldF.copy();
  FixedRandom rng;
  mq::FrameRequest req;
  // One fixed request is composed again on every iteration, with the same style as the full-step
  // case.
  req.style = 118;
  req.progress = 37;
  req.step = 4;
  req.rng = &rng;
  for (auto _ : state) {
    mq::ComposeNewFrame(oldF, newF, display, req);
    benchmark::DoNotOptimize(display.bits());
    benchmark::ClobberMemory();
  }
}

void BM_FullStep(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  mq::TPicReveal c;
  c.SetThreaded(false);
  c.SetManual(true);
  c.SetStyle(118);
  c.SetPicture(Pattern(w, h, 99));
  c.show();
  // Frames are painted at once only on an exposed window.
  for (int i = 0; i < 1000 && !(c.windowHandle() && c.windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // If the window is still not exposed after up to 1000 event passes of at most 10 ms each, the
  // case reports an error rather than timing frames that are never painted.
  if (!(c.windowHandle() && c.windowHandle()->isExposed())) {
    state.SkipWithError("the window was never exposed");
    return;
  }
  c.RenderScreen();
  c.Execute();
  // Starting from 1, the first step sets 2; after 99 it wraps to 1 (98, 99, 1, 2).
  int p = 1;
  for (auto _ : state) {
    p = p % 99 + 1;  // 1..99, forward: only the changed area is painted
    c.SetProgress(p);
    benchmark::ClobberMemory();
  }
  c.Stop();
}

// Records each run's real time per iteration in nanoseconds under its full name, for example
// "memcpy/1920/1080". A time in ms is multiplied by 1e9 / 1e3, so 2.5 ms becomes 2.5e6 ns. The
// usual console table is still printed.
struct Collector : benchmark::ConsoleReporter {
  std::map<std::string, double> ns;  // name -> real time per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e9 /
                                                      benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used unless the caller chose one, so the bench needs no display;
  // QApplication must exist before TPicReveal is built.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const auto sizes = Sizes();
  for (const auto& [w, h] : sizes) {
    benchmark::RegisterBenchmark("memcpy", BM_Memcpy)->Args({w, h})->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("crossfade", BM_CrossFadeStep)->Args({w, h})->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fullstep", BM_FullStep)->Args({w, h})->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  Collector rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\n%-12s %12s %12s %14s %12s\n", "size", "memcpy ms", "crossfade x", "full step x", "full ms");
  for (const auto& [w, h] : sizes) {
    const std::string args = "/" + std::to_string(w) + "/" + std::to_string(h);
    // The keys repeat the names the library gives runs with two Args; a case filtered out on the
    // command line reads as 0 through operator[], and that row is skipped.
    const double m = rep.ns["memcpy" + args], x = rep.ns["crossfade" + args], f = rep.ns["fullstep" + args];
    if (m <= 0) continue;
    // Both ratios are divided by the memcpy time: with memcpy at 2 ms and cross-fade at 5 ms the
    // row prints 2.50, and the 3x flag appears only past 6 ms. The 15 ms flag is checked only at
    // 1920x1080.
    std::printf("%5dx%-6d %12.3f %12.2f %14.2f %12.3f%s%s\n", w, h, m / 1e6, x / m, f / m, f / 1e6,
                x / m > 3.0 ? "  cross-fade above 3x" : "",
                (w == 1920 && h == 1080 && f / 1e6 > 15.0) ? "  full step above 15 ms" : "");
  }
  benchmark::Shutdown();
  return 0;
}
