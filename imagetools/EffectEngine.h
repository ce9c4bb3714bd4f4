#pragma once
// The pixel engine of the effect image control (TOrImage): the effect values,
// the pipeline that computes a shown picture from a source picture through
// them (tables over the channel values, bands of rows on several threads),
// the noise patterns and neighbourhood filters, and the worker that runs a
// control's recomputes off the interface thread. All bitmaps Format_RGB32.
#include <QElapsedTimer>
#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace mq {

// The effect values of one picture. Every value is 0 or false when made.
struct TEffectValues {
  int PicBrightness = 0;
  int PicContrast = 0;
  bool PicGrayScale = false;
  int PicLightness = 0;
  int PicDarkness = 0;
  int PicSaturation = 0;
  int PicSplitlight = 0;
  bool PicInvert = false;
  int PicColorNoise = 0;
  int PicMonoNoise = 0;
  int PicPosterize = 0;
  int PicSolorize = 0;
  bool PicEmboss = false;
  int PicMosaic = 0;
  int PicSplitBlur = 0;
  int PicGaussianBlur = 0;
  int PicAntiAlias = 0;
  int PicTrace = 0;
  int PicTile = 0;
};

// ---- The effect pipeline (all bitmaps Format_RGB32) ----

// A uniform integer in 0..n-1 (0 when n <= 0).
using TRandomFn = std::function<int(int n)>;
// The process's own generator (not reseeded by the noise builders).
int EffectRandom(int n);
// Tests replace the generator; an empty function restores the default.
void SetEffectRandom(TRandomFn fn);

// Colour noise N: per pixel, red, green, blue in that order, each
// clamp(random(N) - N div 2). Mono noise: one draw written to all three.
QImage MakeColorNoise(int width, int height, int n);
QImage MakeMonoNoise(int width, int height, int n);

// Computes the shown picture from the filter-stage source: posterize or
// solarize, noise, contrast, lightness, darkness, brightness, split light,
// grey scale or saturation, invert. dest is (re)made at the source's size.
// noise may be null (no noise).
void ApplyEffectPixels(const QImage& source, const QImage* noise, const TEffectValues& e,
                       QImage& dest);

// Neighbourhood filters, in place.
void EmbossFilter(QImage& img);
void MosaicFilter(QImage& img, int blockSize);
void SplitBlurFilter(QImage& img, int amount);
void GaussianBlurFilter(QImage& img, int value);
// The same, counting the passes done (value + 1 in all) as they finish.
void GaussianBlurCounted(QImage& img, int value, std::atomic<int>* passesDone);
void AntiAliasFilter(QImage& img, int passes);
void TraceFilter(QImage& img, int passes);
// Tiles a resampled copy of source over img (a copy of source). Returns the
// tile count to keep (tile itself, or max(H, W) div 10 when both tile sides
// come out as 10).
int TileFilter(QImage& img, const QImage& source, int tile);
// The tile count TileFilter keeps for a source of this size.
int TileCount(QSize source, int tile);
// Bilinear resampling in 15-bit fixed point (as the tile uses it).
QImage ResampleBitmap(const QImage& source, int width, int height);
// The fixed 256-colour index that the trace compares.
int TraceColorIndex(QRgb c);

// The bitmap the effects work on: Format_RGB32, alpha dropped onto black (as
// drawing onto a fresh 24-bit bitmap does).
QImage EffectBitmap(const QImage& img);

// The noise pattern the values ask for at the source's size (null when none).
QImage BuildEffectNoise(const QImage& original, const TEffectValues& fx);
// Whether one of the seven neighbourhood filters is set.
bool AnyEffectFilter(const TEffectValues& fx);
// The source run through the one active filter (null when none is set);
// the tile count kept is written back. passesDone counts the Gaussian
// blur's passes.
QImage BuildEffectCache(const QImage& original, TEffectValues& fx, std::atomic<int>* passesDone);

// ---- The background worker ----

// One recompute as a control hands it over: its own picture, pattern and
// cache (null when the worker is to make them) and values; or, for an
// operation, op applied to a copy of the source.
struct TEffectJob {
  uint64_t generation = 0, noiseEpoch = 0, cacheEpoch = 0;
  QImage original, noise, cache;
  TEffectValues fx;
  bool operation = false;
  std::function<void(QImage&)> op;
};

struct TEffectResult {
  uint64_t generation = 0, noiseEpoch = 0, cacheEpoch = 0;
  QImage picture, noise, cache;
};

// A thread that runs one control's recomputes, the latest first: a job that
// has not started yet is replaced by a newer one. After each result it calls
// resultReady (on its own thread, holding its lock: only hand the news on),
// and the owner takes the result with TakeLatest.
class TEffectWorker {
 public:
  explicit TEffectWorker(std::function<void()> resultReady);
  // A recompute under way finishes first; its result is not shown.
  ~TEffectWorker();
  TEffectWorker(const TEffectWorker&) = delete;
  TEffectWorker& operator=(const TEffectWorker&) = delete;

  void Queue(TEffectJob job);
  // Drops a job that has not started.
  void DropPending();
  // Whether a job is waiting or running.
  bool Busy() const;
  // How long the running job has run (ms), -1 when none runs.
  qint64 RunningMs() const;
  // Percent done of the running job's filter, -1 when not known.
  int Progress() const;
  // Number of jobs run.
  int Computed() const;
  // Runs on the worker at the start of every job.
  void SetStartHook(std::function<void()> hook);
  // The last result made, until taken.
  std::optional<TEffectResult> TakeLatest();
  // Waits until no job waits or runs, then takes the last result.
  std::optional<TEffectResult> WaitIdle();

 private:
  void Loop();
  TEffectResult Run(TEffectJob& job);
  QImage BuildCacheShowingProgress(const QImage& original, TEffectValues& fx);

  std::function<void()> resultReady_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::optional<TEffectJob> pending_;
  bool running_ = false, stop_ = false;
  QElapsedTimer runningFor_;
  // The Gaussian blur's passes done and to do; no total while no blur runs.
  std::atomic<int> passes_{0}, passesTotal_{0};
  int computed_ = 0;
  std::function<void()> startHook_;
  std::optional<TEffectResult> latest_;
  // What the worker made last, reused while its epoch is current.
  uint64_t memoNoiseEpoch_ = 0, memoCacheEpoch_ = 0;
  QImage memoNoise_, memoCache_;
  std::thread thread_;
};

}  // namespace mq
