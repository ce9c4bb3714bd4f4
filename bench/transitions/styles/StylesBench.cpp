// Frame cost of every catalogue style, as a ratio to a memcpy of one frame
// measured in the same run. Size and step come from the environment:
// MQ_BENCH_WIDTH, MQ_BENCH_HEIGHT (default 1920 x 1080), MQ_BENCH_STEP
// (default 5, so a transition is 20 frames).
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "transitions/StyleCatalogue.h"

namespace {

using mqbench::EnvInt;

// Each call gives the variable's name, its default and two bounds: 1..8192 for the sides and
// 1..100 for the step.
const int kW = EnvInt("MQ_BENCH_WIDTH", 1920, 1, 8192);
const int kH = EnvInt("MQ_BENCH_HEIGHT", 1080, 1, 8192);
const int kStep = EnvInt("MQ_BENCH_STEP", 5, 1, 100);

QImage Picture(uint32_t salt) {
  QImage img(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < kW; ++x) row[x] = 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ salt) & 0xFFFFFF);
  }
  return img;
}

// A fixed-seed generator that steps its 64-bit state on each call and returns the high bits modulo
// n. A fresh Rng per style means every style draws the same sequence; n <= 0 still advances the
// state and returns 0.
struct Rng : mq::IRandom {
  uint64_t s = 12345;
  int Random(int n) override {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return n <= 0 ? 0 : int((s >> 33) % uint64_t(n));
  }
};

// Set once in main before any benchmark runs; BM_Style divides by it for x_memcpy.
double g_memcpySeconds = 0;  // one frame

// Returns the median of 31 timed copies (index 15 after sorting), so one unusually slow or fast
// copy does not set the ratio base.
double MeasureMemcpy(const QImage& a, QImage& b) {
  std::vector<double> runs;
  const size_t bytes = size_t(a.sizeInBytes());
  for (int i = 0; i < 31; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.bits(), a.constBits(), bytes);
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Shown only in the console table; the ratios use g_memcpySeconds instead.
void BM_MemcpyFrame(benchmark::State& state) {
  const QImage a = Picture(1);
  QImage b = Picture(2);
  for (auto _ : state) {
    std::memcpy(b.bits(), a.constBits(), size_t(a.sizeInBytes()));
    benchmark::ClobberMemory();
  }
}

// One iteration is a whole transition; the time reported is per frame. The
// old-frame draw before each frame belongs to the pipeline and is not timed.
void BM_Style(benchmark::State& state, int style) {
  // The statics are built on the first style's run and shared by all later styles, so the pictures
  // are not regenerated 127 times.
  static const QImage oldPic = Picture(1), newPic = Picture(2);
  QImage display = oldPic.copy();
  Rng rng;
  double total = 0;
  int frames = 0;
  for (auto _ : state) {
    double t = 0;
    // Progress goes kStep, 2*kStep, ... and is clamped so the last frame is exactly 100: step 30
    // gives 30, 60, 90, 100, which is four frames.
    for (int p = kStep; ; p += kStep) {
      p = std::min(p, 100);
      std::memcpy(display.bits(), oldPic.constBits(), size_t(oldPic.sizeInBytes()));
      const mq::StyleInput in{oldPic, newPic, p, kStep, mq::FrameGeometry::Compute(kW, kH, p, kStep), rng};
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(mq::RunCatalogueStyle(style, in, display));
      benchmark::ClobberMemory();
      t += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
      if (p == 100) break;
    }
    total += t;
    // With manual time, the reported time is the sum of the style calls alone; resets and setup
    // are left out.
    state.SetIterationTime(t);
  }
  // frames counts over all three iterations (60 at step 5), so perFrame is the mean over all of
  // them.
  const double perFrame = frames ? total / frames : 0;
  state.counters["ms_per_frame"] = perFrame * 1e3;
  state.counters["x_memcpy"] = g_memcpySeconds > 0 ? perFrame / g_memcpySeconds : 0;
}

// Keeps every style's per-frame figures for the summary of the slowest.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Entry {
    std::string name;
    double ms, ratio;
  };
  std::vector<Entry> entries;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto ms = r.counters.find("ms_per_frame"), x = r.counters.find("x_memcpy");
      // Only runs with both counters are kept, which leaves memcpy_frame out of the summary.
      if (ms != r.counters.end() && x != r.counters.end()) {
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find('/'));
        entries.push_back({name, ms->second.value, x->second.value});
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  {
    // The pictures live in this block, so they are freed as soon as the baseline is measured.
    const QImage a = Picture(1);
    QImage b = Picture(2);
    g_memcpySeconds = MeasureMemcpy(a, b);
  }
  benchmark::RegisterBenchmark("memcpy_frame", BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
  // Styles 1 to 127 are each registered as style_N with three iterations; the lambda captures s by
  // value, so each registration keeps its own number.
  for (int s = 1; s <= 127; ++s)
    benchmark::RegisterBenchmark(("style_" + std::to_string(s)).c_str(),
                                 [s](benchmark::State& st) { BM_Style(st, s); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Entries are sorted by ratio, highest first, and at most five are printed; fewer are printed
  // when fewer styles ran.
  std::sort(reporter.entries.begin(), reporter.entries.end(),
            [](const auto& a, const auto& b) { return a.ratio > b.ratio; });
  std::printf("\n%dx%d, step %d, memcpy of one frame %.3f ms. Slowest styles (per frame):\n", kW, kH, kStep,
              g_memcpySeconds * 1e3);
  for (size_t i = 0; i < reporter.entries.size() && i < 5; ++i)
    std::printf("  %-12s %7.3f ms  %5.2fx memcpy\n", reporter.entries[i].name.c_str(), reporter.entries[i].ms,
                reporter.entries[i].ratio);
  benchmark::Shutdown();
  return 0;
}
