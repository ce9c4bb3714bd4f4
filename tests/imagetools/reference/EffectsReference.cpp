// The effect pipeline's pixel code as it was before it was made fast: a
// plain, one pixel at a time reading of the rules. The tests compare the
// product's pipeline with it on random pictures.
#include "tests/imagetools/reference/EffectsReference.h"

#include "platform/Numbers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace mqref {

using mq::Round;
using mq::TEffectValues;

namespace {

inline int Clamp255(int64_t v) { return v > 255 ? 255 : (v < 0 ? 0 : int(v)); }

// A null image stays null and an RGB32 one is returned as it is; any other format is drawn onto
// black.
QImage AsRgb32(const QImage& img) {
  if (img.isNull()) return QImage();
  if (img.format() == QImage::Format_RGB32) return img;
  // Alpha is dropped onto black, as drawing onto a fresh 24-bit bitmap does.
  QImage out(img.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage(0, 0, img);
  p.end();
  return out;
}

inline QRgb* Row(QImage& img, int y) { return reinterpret_cast<QRgb*>(img.scanLine(y)); }
inline const QRgb* Row(const QImage& img, int y) {
  return reinterpret_cast<const QRgb*>(img.constScanLine(y));
}

inline int Ch(QRgb c, int k) { return k == 0 ? qRed(c) : (k == 1 ? qGreen(c) : qBlue(c)); }

}  // namespace


// Per pixel: posterize or solarize, then per channel noise, contrast, lightness, darkness and
// brightness with one clamp, then split light, then grayscale or saturation, then invert. dest is
// reallocated only if its size or format does not match.
void ApplyEffectPixels(const QImage& sourceIn, const QImage* noise, const TEffectValues& e,
                       QImage& dest) {
  const QImage source = AsRgb32(sourceIn);
  if (source.isNull()) {
    dest = QImage();
    return;
  }
  if (dest.size() != source.size() || dest.format() != QImage::Format_RGB32)
    dest = QImage(source.size(), QImage::Format_RGB32);
  // A noise picture of any other size or format is ignored.
  const bool useNoise = noise && noise->size() == source.size() &&
                        noise->format() == QImage::Format_RGB32;
  // Split light repeats the same mapping: precompute it once per value.
  int split[256];
  for (int v = 0; v < 256; ++v) {
    int w = v;
    for (int i = 0; i < e.PicSplitlight; ++i)
      w = int(Round(std::sin(w / 255.0 * M_PI / 2.0) * 255.0));
    split[v] = w;
  }
  const int W = source.width();
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* src = Row(source, y);
    const QRgb* nrow = useNoise ? Row(*noise, y) : nullptr;
    QRgb* out = Row(dest, y);
    for (int x = 0; x < W; ++x) {
      int64_t v[3] = {qRed(src[x]), qGreen(src[x]), qBlue(src[x])};
      // 1. posterize or solarize
      if (e.PicPosterize != 0) {
        // Rounds to the nearest multiple: with 50, 130 gives 150; results above 255 are clamped at
        // the sum below.
        for (auto& c : v) c = Round(double(c) / e.PicPosterize) * e.PicPosterize;
      } else if (e.PicSolorize != 0) {
        // Inverts all three channels when their mean exceeds 255 - PicSolorize; with 30, that is a
        // mean above 225.
        if ((v[0] + v[1] + v[2]) / 3 > 255 - e.PicSolorize)
          for (auto& c : v) c = 255 - c;
      }
      for (int k = 0; k < 3; ++k) {
        const int64_t n = nrow ? Ch(nrow[x], k) : 0;
        int64_t contrast = 0;
        if (e.PicContrast != 0) {
          // Pushes a channel away from the middle by its distance from 127; with contrast 255, 200
          // gains 73 and clamps to 255.
          contrast = int64_t(e.PicContrast) * std::llabs(127 - v[k]) / 255;
          if (v[k] < 128) contrast = -contrast;
        }
        // Lightness adds a share of the room left above the channel; darkness takes a share of the
        // value, so a negative darkness brightens.
        const int64_t light = e.PicLightness != 0 ? int64_t(e.PicLightness) * (255 - v[k]) / 255 : 0;
        const int64_t dark = e.PicDarkness != 0 ? -(v[k] * e.PicDarkness) / 255 : 0;
        v[k] = Clamp255(v[k] + n + contrast + light + dark + e.PicBrightness);
        // The clamp keeps the index into split within 0..255.
        v[k] = split[v[k]];
      }
      if (e.PicGrayScale) {
        const int g = Clamp255(Round(0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2]));
        v[0] = v[1] = v[2] = g;
      } else if (e.PicSaturation != 0) {
        const int64_t a = (v[0] + v[1] + v[2]) / 3;
        // Scales each channel's distance from the mean by (S + 255) / 255, so -255 gives grey.
        for (auto& c : v) c = Clamp255((c - a) * (int64_t(e.PicSaturation) + 255) / 255 + a);
      }
      if (e.PicInvert)
        for (auto& c : v) c = 255 - c;
      out[x] = qRgb(int(v[0]), int(v[1]), int(v[2]));
    }
  }
}

// Averages each pixel with the inverse of the pixel three columns right on the next row; the last
// three columns use the same column, and the last row uses the row above.
void EmbossFilter(QImage& img) {
  const int W = img.width(), H = img.height();
  if (H < 2 || W < 1) return;  // one row has nothing to compare with
  auto pass = [W](QRgb* row, const QRgb* other) {
    for (int x = 0; x <= W - 4; ++x) {
      const QRgb o = other[x + 3], c = row[x];
      row[x] = qRgb(((255 - qRed(o)) + qRed(c)) >> 1, ((255 - qGreen(o)) + qGreen(c)) >> 1,
                    ((255 - qBlue(o)) + qBlue(c)) >> 1);
    }
    for (int x = std::max(0, W - 3); x <= W - 1; ++x) {
      const QRgb o = other[x], c = row[x];
      row[x] = qRgb(((255 - qRed(o)) + qRed(c)) >> 1, ((255 - qGreen(o)) + qGreen(c)) >> 1,
                    ((255 - qBlue(o)) + qBlue(c)) >> 1);
    }
  };
  // Works in place top to bottom: row y reads row y + 1 before it changes, but the last row reads
  // row H - 2 after it has changed.
  for (int y = 0; y <= H - 2; ++y) pass(Row(img, y), Row(img, y + 1));
  pass(Row(img, H - 1), Row(img, H - 2));
}

// Each s x s block takes the colour of its top-left pixel; blocks at the right and bottom edges
// are cut short.
void MosaicFilter(QImage& img, int s) {
  if (s <= 1) return;
  const int W = img.width(), H = img.height();
  for (int by = 0; by < H; by += s) {
    for (int bx = 0; bx < W; bx += s) {
      const QRgb c = Row(img, by)[bx];
      for (int y = by; y < std::min(H, by + s); ++y) {
        QRgb* row = Row(img, y);
        for (int x = bx; x < std::min(W, bx + s); ++x) row[x] = c;
      }
    }
  }
}

// Averages the four corners at distance a, in place, so rows above are read already blurred. Near
// the edges a corner falls back: with H = 10, a = 3 and y = 8, the lower row is 10 - 8 = 2.
void SplitBlurFilter(QImage& img, int a) {
  if (a <= 0) return;
  const int W = img.width(), H = img.height();
  for (int y = 0; y < H; ++y) {
    const int up = y - a < 0 ? y : y - a;
    int lo = y + a >= H ? H - y : y + a;
    lo = std::min(lo, H - 1);  // the first row when a >= H: keep inside
    for (int x = 0; x < W; ++x) {
      const int l = x - a < 0 ? x : x - a;
      int r = x + a >= W ? W - x : x + a;
      r = std::min(r, W - 1);
      const QRgb ul = Row(img, up)[l], ll = Row(img, lo)[l];
      const QRgb ur = Row(img, up)[r], lr = Row(img, lo)[r];
      Row(img, y)[x] = qRgb((qRed(ul) + qRed(ll) + qRed(ur) + qRed(lr)) >> 2,
                            (qGreen(ul) + qGreen(ll) + qGreen(ur) + qGreen(lr)) >> 2,
                            (qBlue(ul) + qBlue(ll) + qBlue(ur) + qBlue(lr)) >> 2);
    }
  }
}

void GaussianBlurFilter(QImage& img, int g) {
  // Always at least one pass: g = 0 still blurs once.
  for (int i = 0; i < g + 1; ++i) SplitBlurFilter(img, 3);
}

// Border pixels never change; the left neighbour and the row above are read after this pass
// updated them.
void AntiAliasFilter(QImage& img, int n) {
  const int W = img.width(), H = img.height();
  for (int pass = 0; pass < n; ++pass) {
    for (int y = 1; y <= H - 2; ++y) {
      const QRgb* above = Row(img, y - 1);
      const QRgb* below = Row(img, y + 1);
      QRgb* row = Row(img, y);
      for (int x = 1; x <= W - 2; ++x) {
        const QRgb a = above[x], b = below[x], l = row[x - 1], r = row[x + 1];
        row[x] = qRgb((qRed(a) + qRed(b) + qRed(l) + qRed(r)) / 4,
                      (qGreen(a) + qGreen(b) + qGreen(l) + qGreen(r)) / 4,
                      (qBlue(a) + qBlue(b) + qBlue(l) + qBlue(r)) / 4);
      }
    }
  }
}

// White gives 224 + 28 + 3 = 255, black gives 0.
int TraceColorIndex(QRgb c) {
  // 3 bits red, 3 bits green, 2 bits blue.
  return ((qRed(c) >> 5) << 5) | ((qGreen(c) >> 5) << 2) | (qBlue(c) >> 6);
}

void TraceFilter(QImage& img, int t) {
  const int W = img.width(), H = img.height();
  if (t <= 0 || W <= 0 || H <= 0) return;
  // Indices are taken once, before any pixel is blackened, so the blackening never changes a
  // comparison.
  std::vector<uint8_t> idx(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y) {
    const QRgb* row = Row(img, y);
    for (int x = 0; x < W; ++x) idx[size_t(y) * W + x] = uint8_t(TraceColorIndex(row[x]));
  }
  auto at = [&](int x, int y) { return int(idx[size_t(y) * W + x]); };
  auto black = [&](int x, int y) { Row(img, y)[x] = qRgb(0, 0, 0); };
  // Set at the first differing pair and kept for the whole call, through every pass.
  std::optional<int> remembered;
  auto rule = [&](int x, int y, int nx, int ny) {
    if (at(x, y) == at(nx, ny)) return;
    if (!remembered) {
      remembered = at(nx, ny);
      black(x, y);
    } else if (at(x, y) == *remembered) {
      black(nx, ny);
    } else {
      black(x, y);
    }
  };
  for (int pass = 0; pass < t; ++pass) {
    for (int y = 0; y <= H - 2; ++y)
      for (int x = 0; x <= W - 3; ++x) {
        rule(x, y, x + 1, y);
        rule(x, y, x, y + 1);
      }
    // The backward sweep runs from the second pass on.
    if (pass >= 1) {
      for (int y = H - 1; y >= 1; --y)
        for (int x = W - 1; x >= 2; --x) {
          rule(x, y, x - 1, y);
          rule(x, y, x, y - 1);
        }
    }
  }
}

QImage ResampleBitmap(const QImage& sourceIn, int tw, int th) {
  const QImage source = AsRgb32(sourceIn);
  if (source.isNull() || tw <= 0 || th <= 0) return QImage();
  QImage out(tw, th, QImage::Format_RGB32);
  const int sw = source.width(), sh = source.height();
  // 15-bit fixed point: the step is (sw - 1) / tw, so c stays at most sw - 2 and c + 1 stays in
  // range; one column gives step 0.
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
      // The four weights sum to 0x8000; at fx = fy = 0x4000 each is 0x2000, a quarter.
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

// Tiles img with a copy of source shrunk to at least 10 x 10 and returns the tile count, which may
// change. For 40 x 30, tile 2 gives 20 x 15; tile 5 gives 10 x 10 and a count of 40 / 10 = 4.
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
  // The painter clips copies that reach past the right or bottom edge.
  for (int64_t i = 0; tw * i <= img.width(); ++i)
    for (int64_t j = 0; th * j <= img.height(); ++j) p.drawImage(int(tw * i), int(th * j), small);
  p.end();
  return tile;
}

}  // namespace mqref
