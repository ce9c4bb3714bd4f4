#include "imagetools/EffectEngine.h"

#include "platform/Numbers.h"
#include "platform/ParallelBands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace mq {

namespace {

inline int Clamp255(int64_t v) { return v > 255 ? 255 : (v < 0 ? 0 : int(v)); }

TRandomFn& RandomOverride() {
  static TRandomFn fn;
  return fn;
}

// A row of a bitmap its writer has detached first (one call of bits()):
// scanLine would detach, and count, at every call, which the threads that
// share a bitmap must not do.
inline QRgb* Row(QImage& img, int y) {
  return reinterpret_cast<QRgb*>(const_cast<uchar*>(img.constBits()) + qsizetype(y) * img.bytesPerLine());
}
inline const QRgb* Row(const QImage& img, int y) {
  return reinterpret_cast<const QRgb*>(img.constScanLine(y));
}

inline int Ch(QRgb c, int k) { return k == 0 ? qRed(c) : (k == 1 ? qGreen(c) : qBlue(c)); }

}  // namespace

QImage EffectBitmap(const QImage& img) {
  if (img.isNull()) return QImage();
  if (img.format() == QImage::Format_RGB32) return img;
  QImage out(img.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage(0, 0, img);
  p.end();
  return out;
}

namespace {
// The generator is shared by every control, and a control may draw its noise
// off the interface thread: each noise picture is drawn under this lock.
std::mutex& NoiseLock() {
  static std::mutex m;
  return m;
}
}  // namespace

int EffectRandom(int n) {
  if (n <= 0) return 0;
  if (RandomOverride()) return RandomOverride()(n);
  static std::mt19937 gen(std::random_device{}());
  return int(std::uniform_int_distribution<int>(0, n - 1)(gen));
}

void SetEffectRandom(TRandomFn fn) { RandomOverride() = std::move(fn); }

QImage MakeColorNoise(int width, int height, int n) {
  const std::lock_guard<std::mutex> lock(NoiseLock());
  QImage out(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = Row(out, y);
    for (int x = 0; x < out.width(); ++x) {
      const int r = Clamp255(int64_t(EffectRandom(n)) - n / 2);
      const int g = Clamp255(int64_t(EffectRandom(n)) - n / 2);
      const int b = Clamp255(int64_t(EffectRandom(n)) - n / 2);
      row[x] = qRgb(r, g, b);
    }
  }
  return out;
}

QImage MakeMonoNoise(int width, int height, int n) {
  const std::lock_guard<std::mutex> lock(NoiseLock());
  QImage out(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = Row(out, y);
    for (int x = 0; x < out.width(); ++x) {
      const int v = Clamp255(int64_t(EffectRandom(n)) - n / 2);
      row[x] = qRgb(v, v, v);
    }
  }
  return out;
}

namespace {

// The chain of steps 1 to 6 depends on each channel's own value only, so it
// becomes tables over 0..255 once per call; steps 7 and 8 mix the channels
// and are done per pixel from small tables that give the same numbers as the
// plain formulas.
struct PixelTables {
  // Without noise: the channel's final value after split light, for the
  // value as it is and (solarize) for the flipped value.
  uint8_t plain[256], flipped[256];
  // With noise: the sum before the clamp, offset by 256 and held inside
  // 0..767 (clamping it there changes no result, as the noise is 0..255),
  // and the clamp and split light of sum + noise + 256.
  uint16_t sumPlain[256], sumFlipped[256];
  uint8_t finish[1024];
  // Grey scale: the three products as the formula forms them.
  double greyR[256], greyG[256], greyB[256];
  // Saturation: the channel v for the mean a at saturated[a * 256 + v].
  std::vector<uint8_t> saturated;
  bool solarize = false;
  int64_t solarizeAbove = 0;  // solarize when R + G + B exceeds this
};

void BuildTables(const TEffectValues& e, PixelTables& t) {
  int split[256];
  for (int v = 0; v < 256; ++v) {
    int w = v;
    for (int i = 0; i < e.PicSplitlight; ++i) w = int(Round(std::sin(w / 255.0 * M_PI / 2.0) * 255.0));
    split[v] = w;
  }
  auto sum = [&](int64_t v) {  // steps 3 to 5 before the clamp, without noise
    int64_t contrast = 0;
    if (e.PicContrast != 0) {
      contrast = int64_t(e.PicContrast) * std::llabs(127 - v) / 255;
      if (v < 128) contrast = -contrast;
    }
    const int64_t light = e.PicLightness != 0 ? int64_t(e.PicLightness) * (255 - v) / 255 : 0;
    const int64_t dark = e.PicDarkness != 0 ? -(v * e.PicDarkness) / 255 : 0;
    return v + contrast + light + dark + e.PicBrightness;
  };
  t.solarize = e.PicPosterize == 0 && e.PicSolorize != 0;
  // (R + G + B) div 3 > 255 - S, for sums of 0 and up.
  t.solarizeAbove = 3 * (255 - int64_t(e.PicSolorize)) + 2;
  for (int v = 0; v < 256; ++v) {
    int64_t first = v;
    if (e.PicPosterize != 0) first = Round(double(v) / e.PicPosterize) * e.PicPosterize;
    const int64_t a = sum(first), b = sum(255 - v);
    t.plain[v] = uint8_t(split[Clamp255(a)]);
    t.flipped[v] = uint8_t(split[Clamp255(b)]);
    t.sumPlain[v] = uint16_t(std::clamp<int64_t>(a, -256, 511) + 256);
    t.sumFlipped[v] = uint16_t(std::clamp<int64_t>(b, -256, 511) + 256);
    t.greyR[v] = 0.3 * double(v);
    t.greyG[v] = 0.59 * double(v);
    t.greyB[v] = 0.11 * double(v);
  }
  for (int k = 0; k < 1024; ++k) t.finish[k] = uint8_t(split[Clamp255(k - 256)]);
  if (e.PicSaturation != 0 && !e.PicGrayScale) {
    int64_t spread[511];  // (d * (S + 255)) div 255 for d = -255..255
    for (int d = -255; d <= 255; ++d) spread[d + 255] = int64_t(d) * (int64_t(e.PicSaturation) + 255) / 255;
    t.saturated.resize(256 * 256);
    for (int a = 0; a < 256; ++a)
      for (int v = 0; v < 256; ++v) t.saturated[size_t(a) * 256 + size_t(v)] = uint8_t(Clamp255(spread[v - a + 255] + a));
  }
}

enum MixMode { kMixNone, kMixGrey, kMixSaturation };

template <bool kNoise, bool kSolarize, int kMix, bool kInvert>
void EffectRows(const QImage& source, const QImage* noise, const PixelTables& t, QImage& dest, int y0, int y1) {
  const int W = source.width();
  // Adding and taking away 1.5 * 2^52 rounds the grey value (0..255) to the
  // nearest integer, halves to even; read through a volatile so that the
  // compiler keeps both steps.
  const double big = [] {
    volatile double b = 6755399441055744.0;
    return double(b);
  }();
  for (int y = y0; y < y1; ++y) {
    const QRgb* __restrict src = Row(source, y);
    const QRgb* __restrict nrow = kNoise ? Row(*noise, y) : nullptr;
    QRgb* __restrict out = Row(dest, y);
    for (int x = 0; x < W; ++x) {
      const QRgb s = src[x];
      const int r0 = qRed(s), g0 = qGreen(s), b0 = qBlue(s);
      bool flip = false;
      if constexpr (kSolarize) flip = r0 + g0 + b0 > t.solarizeAbove;
      int r, g, b;
      if constexpr (kNoise) {
        const uint16_t* sum = flip ? t.sumFlipped : t.sumPlain;
        const QRgb n = nrow[x];
        r = t.finish[sum[r0] + qRed(n)];
        g = t.finish[sum[g0] + qGreen(n)];
        b = t.finish[sum[b0] + qBlue(n)];
      } else {
        const uint8_t* fin = flip ? t.flipped : t.plain;
        r = fin[r0];
        g = fin[g0];
        b = fin[b0];
      }
      if constexpr (kMix == kMixGrey) {
        r = g = b = int(((t.greyR[r] + t.greyG[g] + t.greyB[b]) + big) - big);
      } else if constexpr (kMix == kMixSaturation) {
        const uint8_t* mean = t.saturated.data() + size_t((r + g + b) / 3) * 256;
        r = mean[r];
        g = mean[g];
        b = mean[b];
      }
      if constexpr (kInvert) {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
      }
      out[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
  }
}

using EffectRowsFn = void (*)(const QImage&, const QImage*, const PixelTables&, QImage&, int, int);

template <bool kNoise, bool kSolarize, int kMix>
EffectRowsFn PickInvert(bool invert) {
  return invert ? &EffectRows<kNoise, kSolarize, kMix, true> : &EffectRows<kNoise, kSolarize, kMix, false>;
}

template <bool kNoise, bool kSolarize>
EffectRowsFn PickMix(int mix, bool invert) {
  switch (mix) {
    case kMixGrey: return PickInvert<kNoise, kSolarize, kMixGrey>(invert);
    case kMixSaturation: return PickInvert<kNoise, kSolarize, kMixSaturation>(invert);
    default: return PickInvert<kNoise, kSolarize, kMixNone>(invert);
  }
}

EffectRowsFn PickEffectRows(bool noise, bool solarize, int mix, bool invert) {
  if (noise) return solarize ? PickMix<true, true>(mix, invert) : PickMix<true, false>(mix, invert);
  return solarize ? PickMix<false, true>(mix, invert) : PickMix<false, false>(mix, invert);
}

}  // namespace

void ApplyEffectPixels(const QImage& sourceIn, const QImage* noise, const TEffectValues& e,
                       QImage& dest) {
  const QImage source = EffectBitmap(sourceIn);
  if (source.isNull()) {
    dest = QImage();
    return;
  }
  if (dest.size() != source.size() || dest.format() != QImage::Format_RGB32 || dest.isDetached() == false)
    dest = QImage(source.size(), QImage::Format_RGB32);
  const bool useNoise = noise && noise->size() == source.size() &&
                        noise->format() == QImage::Format_RGB32;
  PixelTables t;
  BuildTables(e, t);
  const int mix = e.PicGrayScale ? kMixGrey : (e.PicSaturation != 0 ? kMixSaturation : kMixNone);
  const EffectRowsFn rows = PickEffectRows(useNoise, t.solarize, mix, e.PicInvert);
  dest.bits();  // detach before the bands write
  ParallelBands(source.height(), 32,
                [&](int y0, int y1) { rows(source, useNoise ? noise : nullptr, t, dest, y0, y1); });
}

namespace {

inline QRgb EmbossPixel(QRgb c, QRgb o) {
  return qRgb(((255 - qRed(o)) + qRed(c)) >> 1, ((255 - qGreen(o)) + qGreen(c)) >> 1,
              ((255 - qBlue(o)) + qBlue(c)) >> 1);
}

void EmbossRow(const QRgb* row, const QRgb* other, QRgb* out, int W) {
  for (int x = 0; x <= W - 4; ++x) out[x] = EmbossPixel(row[x], other[x + 3]);
  for (int x = std::max(0, W - 3); x <= W - 1; ++x) out[x] = EmbossPixel(row[x], other[x]);
}

// (a + b + c + d) shr 2 in each channel, the two pairs of channels side by
// side in one word.
inline QRgb Average4(QRgb a, QRgb b, QRgb c, QRgb d) {
  constexpr uint32_t m = 0x00FF00FF;
  const uint32_t rb = (a & m) + (b & m) + (c & m) + (d & m);
  const uint32_t g = ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF);
  return 0xFF000000u | ((rb >> 2) & m) | ((g >> 2) << 8);
}

// The split blur's rows and columns for row y and column x.
inline int SplitUpper(int y, int a) { return y - a < 0 ? y : y - a; }
inline int SplitLower(int y, int a, int H) { return std::min(y + a >= H ? H - y : y + a, H - 1); }
inline int SplitLeft(int x, int a) { return x - a < 0 ? x : x - a; }
inline int SplitRight(int x, int a, int W) { return std::min(x + a >= W ? W - x : x + a, W - 1); }

// One row of the split blur whose upper and lower rows are other rows, so
// its pixels do not depend on each other.
void SplitBlurRow(const QRgb* up, const QRgb* lo, QRgb* out, int W, int a) {
  const int mid0 = std::min(a, W), mid1 = std::max(mid0, W - a);
  auto edge = [&](int x) {
    const int l = SplitLeft(x, a), r = SplitRight(x, a, W);
    out[x] = Average4(up[l], lo[l], up[r], lo[r]);
  };
  for (int x = 0; x < mid0; ++x) edge(x);
  const QRgb* __restrict u = up;
  const QRgb* __restrict l = lo;
  QRgb* __restrict o = out;
  for (int x = mid0; x < mid1; ++x) o[x] = Average4(u[x - a], l[x - a], u[x + a], l[x + a]);
  for (int x = mid1; x < W; ++x) edge(x);
}

// Row y of the split blur in place, pixel after pixel: for rows whose upper
// or lower row is the row itself, which then reads pixels it has rewritten.
void SplitBlurRowInPlace(QImage& img, int y, int a) {
  const int W = img.width(), H = img.height();
  QRgb* upRow = Row(img, SplitUpper(y, a));
  QRgb* loRow = Row(img, SplitLower(y, a, H));
  QRgb* row = Row(img, y);
  for (int x = 0; x < W; ++x) {
    const int l = SplitLeft(x, a), r = SplitRight(x, a, W);
    row[x] = Average4(upRow[l], loRow[l], upRow[r], loRow[r]);
  }
}

void SplitBlurPass(QImage& img, int a) {
  const int H = img.height(), W = img.width();
  for (int y = 0; y < H; ++y) {
    const int up = SplitUpper(y, a), lo = SplitLower(y, a, H);
    if (up == y || lo == y) SplitBlurRowInPlace(img, y, a);
    else SplitBlurRow(Row(img, up), Row(img, lo), Row(img, y), W, a);
  }
}

// Several split-blur passes at once on the program's pool: each thread takes
// the next pass not yet taken and runs it from top to bottom, a few rows
// behind the pass before it. A pass is only taken after the one before it, by
// a thread that is running it, so every wait ends, however few threads the
// pool can spare (on a busy pool the caller runs the passes one by one). Row y of pass k reads
// row y - a of pass k (done) and row y + a of pass k - 1, which pass k - 1
// is done with once it has finished row y + a; only the last rows, which
// read rows 1..a of their own pass, need those rows kept aside, since the
// next pass has rewritten them by then. Needs H > 2a, so that no row but the
// first a reads itself.
void SplitBlurPipelined(QImage& img, int a, int passes, int threads, std::atomic<int>* passesDone) {
  const int W = img.width(), H = img.height();
  std::vector<std::atomic<int>> progress(static_cast<size_t>(passes));
  for (auto& p : progress) p.store(0);
  std::vector<std::vector<QRgb>> kept(static_cast<size_t>(passes));
  auto runPass = [&](int k) {
    std::vector<QRgb>& mine = kept[size_t(k)];
    mine.resize(size_t(a) * size_t(W));
    for (int y = 0; y < H; ++y) {
      if (k > 0) {
        const int need = std::min(y + a + 1, H);
        std::atomic<int>& before = progress[size_t(k - 1)];
        for (int v; (v = before.load(std::memory_order_acquire)) < need;) before.wait(v, std::memory_order_acquire);
      }
      const int up = SplitUpper(y, a), lo = SplitLower(y, a, H);
      if (up == y) {
        SplitBlurRowInPlace(img, y, a);
      } else {
        const QRgb* loRow = lo < y ? mine.data() + size_t(lo - 1) * size_t(W) : Row(img, lo);
        SplitBlurRow(Row(img, up), loRow, Row(img, y), W, a);
      }
      if (y == a)
        for (int r = 1; r <= a; ++r) std::copy_n(Row(img, r), W, mine.data() + size_t(r - 1) * size_t(W));
      progress[size_t(k)].store(y + 1, std::memory_order_release);
      progress[size_t(k)].notify_all();
    }
  };
  std::atomic<int> nextPass{0};
  img.bits();  // detached before the threads share it
  SharedWorkPool().Share(threads - 1, [&] {
    for (int k; (k = nextPass.fetch_add(1)) < passes;) {
      runPass(k);
      if (passesDone) passesDone->fetch_add(1);
    }
  });
}

}  // namespace

void EmbossFilter(QImage& img) {
  const int W = img.width(), H = img.height();
  if (H < 2 || W < 1) return;  // one row has nothing to compare with
  // Every row but the last reads the row below as it was, and the last
  // reads the embossed row above it. The rows are done in place in bands;
  // each band's row below its last row is kept aside first, as the next
  // band rewrites it.
  img.bits();
  const int bands = std::clamp((H - 1) / 64, 1, ParallelWorkers() * 4);
  std::vector<QRgb> below(size_t(bands) * size_t(W));
  auto bandStart = [&](int b) { return int(int64_t(H - 1) * b / bands); };
  for (int b = 0; b < bands; ++b) std::copy_n(Row(img, bandStart(b + 1)), W, below.data() + size_t(b) * size_t(W));
  ParallelBands(bands, 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      const int y0 = bandStart(b), y1 = bandStart(b + 1);
      for (int y = y0; y < y1; ++y) {
        QRgb* row = Row(img, y);
        const QRgb* other = y + 1 < y1 ? Row(img, y + 1) : below.data() + size_t(b) * size_t(W);
        EmbossRow(row, other, row, W);
      }
    }
  });
  QRgb* last = Row(img, H - 1);
  EmbossRow(last, Row(img, H - 2), last, W);
}

void MosaicFilter(QImage& img, int s) {
  if (s <= 1) return;
  const int W = img.width(), H = img.height();
  img.bits();
  const int blockRows = int((int64_t(H) + s - 1) / s);
  ParallelBands(blockRows, std::max(1, 64 / s), [&](int b0, int b1) {
    for (int64_t by = int64_t(b0) * s; by < std::min<int64_t>(H, int64_t(b1) * s); by += s) {
      const QRgb* top = Row(img, int(by));
      for (int y = int(by); y < std::min<int64_t>(H, by + s); ++y) {
        QRgb* row = Row(img, y);
        for (int64_t bx = 0; bx < W; bx += s) {
          const QRgb c = top[bx];
          std::fill(row + bx, row + std::min<int64_t>(W, bx + s), c);
        }
      }
    }
  });
}

void SplitBlurFilter(QImage& img, int a) {
  if (a <= 0 || img.isNull()) return;
  img.bits();
  SplitBlurPass(img, a);
}

void GaussianBlurFilter(QImage& img, int g) { GaussianBlurCounted(img, g, nullptr); }

void GaussianBlurCounted(QImage& img, int g, std::atomic<int>* passesDone) {
  const int passes = g + 1;
  if (passes <= 0 || img.isNull()) return;
  img.bits();
  constexpr int a = 3;
  const int threads = std::min(passes, ParallelWorkers());
  if (threads > 1 && img.height() > 2 * a + 1 && int64_t(img.width()) * img.height() >= 65536) {
    SplitBlurPipelined(img, a, passes, threads, passesDone);
    return;
  }
  for (int i = 0; i < passes; ++i) {
    SplitBlurPass(img, a);
    if (passesDone) passesDone->fetch_add(1);
  }
}

namespace {

// The three channels of a pixel in three 16-bit lanes of one word, so that
// sums of four pixels and their quarter are a few word operations.
inline uint64_t Lanes(QRgb c) {
  return uint64_t(c & 0xFF) | (uint64_t((c >> 8) & 0xFF) << 16) | (uint64_t((c >> 16) & 0xFF) << 32);
}
inline QRgb FromLanes(uint64_t v) {
  return 0xFF000000u | uint32_t(v & 0xFF) | (uint32_t((v >> 16) & 0xFF) << 8) | (uint32_t((v >> 32) & 0xFF) << 16);
}

}  // namespace

void AntiAliasFilter(QImage& img, int n) {
  const int W = img.width(), H = img.height();
  if (n <= 0 || img.isNull() || W < 3 || H < 3) return;
  img.bits();
  // Each pixel takes the quarter of the sum of its four neighbours, the one
  // above and the one to its left already rewritten: the row above, the row
  // below and the right neighbours are summed for the whole row first, and
  // the left neighbour is carried along the row.
  std::vector<uint64_t> sums(static_cast<size_t>(W));
  constexpr uint64_t kByteLanes = 0x000000FF00FF00FFull;
  for (int pass = 0; pass < n; ++pass) {
    for (int y = 1; y <= H - 2; ++y) {
      const QRgb* above = Row(img, y - 1);
      const QRgb* below = Row(img, y + 1);
      QRgb* row = Row(img, y);
      for (int x = 1; x <= W - 2; ++x) sums[size_t(x)] = Lanes(above[x]) + Lanes(below[x]) + Lanes(row[x + 1]);
      uint64_t left = Lanes(row[0]);
      for (int x = 1; x <= W - 2; ++x) {
        left = ((sums[size_t(x)] + left) >> 2) & kByteLanes;
        row[x] = FromLanes(left);
      }
    }
  }
}

int TraceColorIndex(QRgb c) {
  // 3 bits red, 3 bits green, 2 bits blue.
  return ((qRed(c) >> 5) << 5) | ((qGreen(c) >> 5) << 2) | (qBlue(c) >> 6);
}

namespace {

// The trace's rule instances: at (x, y), the horizontal and then the vertical
// neighbour, forward (right, below) or backward (left, above). An instance
// whose two indices differ blackens one of its two pixels: without a
// remembered index its own pixel (and the neighbour's index is remembered);
// with one, the neighbour when its own index is the remembered one, else its
// own pixel. Blackening never changes an index, so once an index is
// remembered a whole sweep in one direction always blackens the same set:
// it need be made only once, and in any order.
struct TraceGrid {
  int W, H;
  std::vector<uint8_t> idx;
  int At(int x, int y) const { return idx[size_t(y) * size_t(W) + size_t(x)]; }
};

struct TraceInstance {
  int x = -1, y = -1, kind = -1;  // kind 0 horizontal, 1 vertical
};

// The sweep's ranges: forward rows 0..H-2, columns 0..W-3; backward rows
// H-1..1, columns W-1..2.
inline void TraceNeighbour(bool backward, int kind, int x, int y, int& nx, int& ny) {
  nx = kind == 0 ? (backward ? x - 1 : x + 1) : x;
  ny = kind == 1 ? (backward ? y - 1 : y + 1) : y;
}

// The first instance in sweep order whose indices differ.
TraceInstance FirstTraceEdge(const TraceGrid& g, bool backward) {
  if (!backward) {
    for (int y = 0; y <= g.H - 2; ++y)
      for (int x = 0; x <= g.W - 3; ++x)
        for (int k = 0; k < 2; ++k) {
          int nx, ny;
          TraceNeighbour(false, k, x, y, nx, ny);
          if (g.At(x, y) != g.At(nx, ny)) return {x, y, k};
        }
  } else {
    for (int y = g.H - 1; y >= 1; --y)
      for (int x = g.W - 1; x >= 2; --x)
        for (int k = 0; k < 2; ++k) {
          int nx, ny;
          TraceNeighbour(true, k, x, y, nx, ny);
          if (g.At(x, y) != g.At(nx, ny)) return {x, y, k};
        }
  }
  return {};
}

// Every instance of one sweep with a remembered index, but `skip`, over
// bands of rows; each band blackens only pixels of its own rows.
void TraceSweep(QImage& img, const TraceGrid& g, bool backward, int remembered, TraceInstance skip) {
  const int x0 = backward ? 2 : 0, x1 = backward ? g.W - 1 : g.W - 3;  // inclusive
  const int ys0 = backward ? 1 : 0, ys1 = backward ? g.H - 1 : g.H - 2;
  if (x0 > x1 || ys0 > ys1) return;
  ParallelBands(g.H, 64, [&](int b0, int b1) {
    // Instances in rows b0 - 1 .. b1 can reach rows b0 .. b1 - 1.
    const int r0 = std::max(ys0, b0 - 1), r1 = std::min(ys1, b1);
    for (int y = r0; y <= r1; ++y) {
      const uint8_t* here = g.idx.data() + size_t(y) * size_t(g.W);
      const int vy = backward ? y - 1 : y + 1;
      const uint8_t* vert = g.idx.data() + size_t(vy) * size_t(g.W);
      const bool ownRow = y >= b0 && y < b1, vertRow = vy >= b0 && vy < b1;
      if (!ownRow && !vertRow) continue;
      QRgb* row = Row(img, y);
      QRgb* vrow = vertRow ? Row(img, vy) : nullptr;
      const int dx = backward ? -1 : 1;
      for (int x = x0; x <= x1; ++x) {
        const int c = here[x];
        const bool mine = c == remembered;
        // Horizontal: both pixels lie in this row.
        if (ownRow && c != here[x + dx] && !(skip.kind == 0 && skip.x == x && skip.y == y))
          row[mine ? x + dx : x] = 0xFF000000u;
        if (c != vert[x] && !(skip.kind == 1 && skip.x == x && skip.y == y)) {
          if (mine) {
            if (vertRow) vrow[x] = 0xFF000000u;
          } else if (ownRow) {
            row[x] = 0xFF000000u;
          }
        }
      }
    }
  });
}

}  // namespace

void TraceFilter(QImage& img, int t) {
  const int W = img.width(), H = img.height();
  if (t <= 0 || W <= 0 || H <= 0) return;
  TraceGrid g{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
  img.bits();
  ParallelBands(H, 64, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const QRgb* row = Row(img, y);
      uint8_t* out = g.idx.data() + size_t(y) * size_t(W);
      for (int x = 0; x < W; ++x) out[x] = uint8_t(TraceColorIndex(row[x]));
    }
  });
  std::optional<int> remembered;
  bool swept[2] = {false, false};  // whole sweeps made with the remembered index
  for (int pass = 0; pass < t && !(swept[0] && swept[1]); ++pass) {
    for (int dir = 0; dir < (pass >= 1 ? 2 : 1); ++dir) {
      const bool backward = dir == 1;
      if (remembered) {
        if (!swept[dir]) TraceSweep(img, g, backward, *remembered, {});
        swept[dir] = true;
        continue;
      }
      const TraceInstance first = FirstTraceEdge(g, backward);
      if (first.kind < 0) continue;  // no edge: this sweep does nothing
      int nx, ny;
      TraceNeighbour(backward, first.kind, first.x, first.y, nx, ny);
      remembered = g.At(nx, ny);
      Row(img, first.y)[first.x] = 0xFF000000u;
      // The instances after the first edge, with the index now remembered
      // (those before it have equal indices and do nothing).
      TraceSweep(img, g, backward, *remembered, first);
    }
  }
}

QImage ResampleBitmap(const QImage& sourceIn, int tw, int th) {
  const QImage source = EffectBitmap(sourceIn);
  if (source.isNull() || tw <= 0 || th <= 0) return QImage();
  QImage out(tw, th, QImage::Format_RGB32);
  const int sw = source.width(), sh = source.height();
  const int64_t xs = (int64_t(sw - 1) << 15) / tw;
  const int64_t ys = (int64_t(sh - 1) << 15) / th;
  for (int y = 0; y < th; ++y) {
    const int64_t py = y * ys;
    const int r1 = int(py >> 15);
    const int r2 = sh > 1 ? r1 + 1 : r1;
    const int64_t fy = py & 0x7FFF;
    const QRgb* row1 = Row(source, r1);
    const QRgb* row2 = Row(source, r2);
    QRgb* dst = Row(out, y);
    for (int x = 0; x < tw; ++x) {
      const int64_t px = x * xs;
      const int c = int(px >> 15);
      const int c2 = sw > 1 ? c + 1 : c;
      const int64_t fx = px & 0x7FFF;
      const int64_t w2 = (fx * (0x8000 - fy)) >> 15;
      const int64_t w1 = (0x8000 - fy) - w2;
      const int64_t w4 = (fx * fy) >> 15;
      const int64_t w3 = fy - w4;
      int ch[3];
      for (int k = 0; k < 3; ++k)
        ch[k] = Clamp255((Ch(row1[c], k) * w1 + Ch(row1[c2], k) * w2 + Ch(row2[c], k) * w3 +
                          Ch(row2[c2], k) * w4) >>
                         15);
      dst[x] = qRgb(ch[0], ch[1], ch[2]);
    }
  }
  return out;
}

int TileCount(QSize source, int tile) {
  if (tile <= 0 || source.isEmpty()) return tile;
  const int tw = std::max(10, source.width() / tile), th = std::max(10, source.height() / tile);
  return tw == 10 && th == 10 ? std::max(source.height(), source.width()) / 10 : tile;
}

int TileFilter(QImage& img, const QImage& source, int tile) {
  if (tile <= 0) return tile;
  const int W = source.width(), H = source.height();
  int tw = 10, th = 10;
  if (!source.isNull()) {
    tw = std::max(10, W / tile);
    th = std::max(10, H / tile);
    if (tw == 10 && th == 10) tile = std::max(H, W) / 10;
  }
  const QImage small = ResampleBitmap(source, tw, th);
  if (small.isNull() || img.isNull()) return tile;
  QPainter p(&img);
  for (int64_t i = 0; tw * i <= img.width(); ++i)
    for (int64_t j = 0; th * j <= img.height(); ++j) p.drawImage(int(tw * i), int(th * j), small);
  p.end();
  return tile;
}

// ---- what a control builds from its values ----

QImage BuildEffectNoise(const QImage& original, const TEffectValues& fx) {
  if (original.isNull()) return QImage();
  if (fx.PicColorNoise > 0) return MakeColorNoise(original.width(), original.height(), fx.PicColorNoise);
  if (fx.PicMonoNoise > 0) return MakeMonoNoise(original.width(), original.height(), fx.PicMonoNoise);
  return QImage();
}

bool AnyEffectFilter(const TEffectValues& fx) {
  return fx.PicEmboss || fx.PicMosaic > 0 || fx.PicSplitBlur > 0 || fx.PicGaussianBlur > 0 || fx.PicAntiAlias > 0 ||
         fx.PicTrace > 0 || fx.PicTile > 0;
}

QImage BuildEffectCache(const QImage& original, TEffectValues& fx, std::atomic<int>* passesDone) {
  if (original.isNull() || !AnyEffectFilter(fx)) return QImage();
  QImage c = original.copy();
  if (fx.PicEmboss) EmbossFilter(c);
  else if (fx.PicMosaic > 0) MosaicFilter(c, fx.PicMosaic);
  else if (fx.PicSplitBlur > 0) SplitBlurFilter(c, fx.PicSplitBlur);
  else if (fx.PicGaussianBlur > 0) GaussianBlurCounted(c, fx.PicGaussianBlur, passesDone);
  else if (fx.PicAntiAlias > 0) AntiAliasFilter(c, fx.PicAntiAlias);
  else if (fx.PicTrace > 0) TraceFilter(c, fx.PicTrace);
  else fx.PicTile = TileFilter(c, original, fx.PicTile);
  return c;
}

// ---- the background worker ----

TEffectWorker::TEffectWorker(std::function<void()> resultReady) : resultReady_(std::move(resultReady)) {
  thread_ = std::thread([this] { Loop(); });
}

TEffectWorker::~TEffectWorker() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    pending_.reset();
    cv_.notify_all();
  }
  thread_.join();
}

void TEffectWorker::Loop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || pending_.has_value(); });
    if (stop_) return;
    TEffectJob job = std::move(*pending_);
    pending_.reset();
    running_ = true;
    runningFor_.start();
    auto hook = startHook_;
    lock.unlock();
    if (hook) hook();
    TEffectResult r = Run(job);
    lock.lock();
    running_ = false;
    ++computed_;
    latest_ = r;
    cv_.notify_all();
    if (resultReady_) resultReady_();
  }
}

void TEffectWorker::Queue(TEffectJob job) {
  std::lock_guard<std::mutex> lock(m_);
  pending_ = std::move(job);  // replaces one that has not started
  cv_.notify_all();
}

void TEffectWorker::DropPending() {
  std::lock_guard<std::mutex> lock(m_);
  pending_.reset();
}

bool TEffectWorker::Busy() const {
  std::lock_guard<std::mutex> lock(m_);
  return running_ || pending_.has_value();
}

qint64 TEffectWorker::RunningMs() const {
  std::lock_guard<std::mutex> lock(m_);
  return running_ ? runningFor_.elapsed() : -1;
}

int TEffectWorker::Progress() const {
  std::lock_guard<std::mutex> lock(m_);
  const int total = passesTotal_.load();
  return running_ && total > 0 ? std::min(99, passes_.load() * 100 / total) : -1;
}

int TEffectWorker::Computed() const {
  std::lock_guard<std::mutex> lock(m_);
  return computed_;
}

void TEffectWorker::SetStartHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_);
  startHook_ = std::move(hook);
}

std::optional<TEffectResult> TEffectWorker::TakeLatest() {
  std::optional<TEffectResult> res;
  std::lock_guard<std::mutex> lock(m_);
  res.swap(latest_);
  return res;
}

std::optional<TEffectResult> TEffectWorker::WaitIdle() {
  std::optional<TEffectResult> res;
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [this] { return !running_ && !pending_.has_value(); });
  res.swap(latest_);
  return res;
}

// The filter, with the Gaussian blur's passes counted into progress.
QImage TEffectWorker::BuildCacheShowingProgress(const QImage& original, TEffectValues& fx) {
  const bool gaussian = !fx.PicEmboss && fx.PicMosaic <= 0 && fx.PicSplitBlur <= 0 && fx.PicGaussianBlur > 0;
  if (!gaussian) return BuildEffectCache(original, fx, nullptr);
  passes_.store(0);
  passesTotal_.store(fx.PicGaussianBlur + 1);
  QImage c = BuildEffectCache(original, fx, &passes_);
  passesTotal_.store(0);
  return c;
}

TEffectResult TEffectWorker::Run(TEffectJob& job) {
  TEffectResult r;
  r.generation = job.generation;
  r.noiseEpoch = job.noiseEpoch;
  r.cacheEpoch = job.cacheEpoch;
  if (job.operation) {
    QImage bitmap = job.original.convertToFormat(QImage::Format_RGB32);
    bitmap.detach();
    if (job.op) job.op(bitmap);
    r.picture = bitmap;
    return r;
  }
  TEffectValues& fx = job.fx;
  if ((fx.PicColorNoise > 0 || fx.PicMonoNoise > 0) && job.noise.isNull()) {
    if (memoNoiseEpoch_ == job.noiseEpoch && !memoNoise_.isNull()) {
      job.noise = memoNoise_;
    } else {
      job.noise = BuildEffectNoise(job.original, fx);
      memoNoise_ = job.noise;
      memoNoiseEpoch_ = job.noiseEpoch;
    }
  }
  const bool anyFilter = AnyEffectFilter(fx);
  if (anyFilter && job.cache.isNull()) {
    if (memoCacheEpoch_ == job.cacheEpoch && !memoCache_.isNull()) {
      job.cache = memoCache_;
    } else {
      job.cache = BuildCacheShowingProgress(job.original, fx);
      memoCache_ = job.cache;
      memoCacheEpoch_ = job.cacheEpoch;
    }
    r.cache = job.cache;
  }
  r.noise = job.noise;
  QImage out;
  ApplyEffectPixels(anyFilter && !job.cache.isNull() ? job.cache : job.original,
                    job.noise.isNull() ? nullptr : &job.noise, fx, out);
  r.picture = out;
  return r;
}

}  // namespace mq
