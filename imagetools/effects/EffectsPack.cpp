/*
 * Effects that change a bitmap in place: bevels, oval buttons, ripples that shift rows sideways, a
 * mosaic of triangles, masks and frames from the Mandelbrot escape count, a black outline and
 * colour inversion. Each one first runs Prepare, which turns the bitmap into opaque Format_RGB32
 * and makes a null bitmap a no-op. The functions share only small helpers and can be called in any
 * order. Apart from RippleRandom, which takes its seed as an argument, they give the same output
 * for the same input.
 */
#include "imagetools/effects/EffectsPack.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace mq {

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Makes the bitmap an opaque 32-bit picture; false for a null bitmap.
bool Prepare(QImage& bitmap) {
  if (bitmap.isNull()) return false;
  if (bitmap.format() != QImage::Format_RGB32) bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
  return !bitmap.isNull();
}

inline QRgb AddLevel(QRgb p, int delta) {
  return qRgb(Clamp255(qRed(p) + delta), Clamp255(qGreen(p) + delta), Clamp255(qBlue(p) + delta));
}

// With num <= den this darkens in proportion: num 10 and den 40 scale each channel to a quarter.
inline QRgb Scale(QRgb p, int num, int den) {
  return qRgb(qRed(p) * num / den, qGreen(p) * num / den, qBlue(p) * num / den);
}

// Shifts every row y sideways by offset(y), taking the edge pixel where the
// shift reaches past the side.
template <class Offset>
void ShiftRows(QImage& bitmap, Offset offset) {
  const int w = bitmap.width();
  std::vector<QRgb> row(static_cast<size_t>(w));
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    // The row is copied first, because shifting in place would read pixels that have already
    // moved. With dx = 3, x = 0 reads row[-3], which is clamped to the edge pixel row[0].
    std::copy(line, line + w, row.begin());
    const int dx = offset(y);
    for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | row[size_t(std::clamp(x - dx, 0, w - 1))];
  }
}

}  // namespace

void Buttonise(QImage& bitmap, uint8_t depth, int weight) {
  // Zero depth returns early; depth is the divisor below.
  if (!Prepare(bitmap) || depth == 0) return;
  weight = std::clamp(weight, 0, 255);
  const int w = bitmap.width(), h = bitmap.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Distance to the nearest edge decides which face of the bevel a pixel is on.
      const int dl = x, dt = y, dr = w - 1 - x, db = h - 1 - y;
      const int d = std::min({dl, dt, dr, db});
      if (d >= depth) continue;
      // The bevel fades inward: depth 4, weight 100, one pixel in (d = 1) gives 100 * 3 / 4 = 75.
      const int level = weight * (depth - d) / depth;
      // Pixels nearer the left or top edge are brightened and the rest darkened; a tie counts as
      // lit.
      const bool lit = std::min(dl, dt) <= std::min(dr, db);
      line[x] = AddLevel(line[x], lit ? level : -level);
    }
  }
}

void OvalButtonise(QImage& bitmap, int depth, int weight, const QString& rimStyle) {
  // The style is checked before Prepare, so an unknown style throws even for a null bitmap.
  enum { kRimmed, kRound, kDouble } style;
  if (rimStyle == QLatin1String("rimmed")) style = kRimmed;
  else if (rimStyle == QLatin1String("round")) style = kRound;
  else if (rimStyle == QLatin1String("doubleround")) style = kDouble;
  else throw std::invalid_argument("Unknown rim style \"" + rimStyle.toStdString() + "\"");
  if (!Prepare(bitmap)) return;
  weight = std::clamp(weight, 0, 255);
  depth = std::max(1, depth);
  const int w = bitmap.width(), h = bitmap.height();
  const double a = w / 2.0, b = h / 2.0, r = std::min(a, b);
  const double kPi = 3.14159265358979323846;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Pixel centres are normalised so that the ellipse inscribed in the bitmap has rho = 1;
      // corner pixels outside it are darkened by the full weight.
      const double nx = (x + 0.5 - a) / a, ny = (y + 0.5 - b) / b;
      const double rho = std::sqrt(nx * nx + ny * ny);
      if (rho > 1.0) {
        line[x] = AddLevel(line[x], -weight);
        continue;
      }
      // Measured against the smaller semi-axis, so on a wide oval the band is true to depth only
      // along the short axis.
      const double inset = (1.0 - rho) * r;  // pixels from the rim, roughly
      if (inset >= depth) continue;
      const double t = inset / depth;        // 0 at the rim, 1 at the band's inner edge
      // Light from the top left: positive on the upper-left half of the rim.
      const double facing = rho > 0 ? -(nx + ny) / (rho * std::sqrt(2.0)) : 0.0;
      double profile = 0;
      switch (style) {
        // Rimmed draws a dark line about 1.5 pixels wide and then flat shading. Round fades the
        // light from full at the rim to none at the band's inner edge. Double swings from +facing
        // to -facing, so the slope reverses halfway.
        case kRimmed: profile = t < 1.5 / depth ? -1.0 : facing; break;
        case kRound: profile = facing * std::cos(t * kPi / 2); break;
        case kDouble: profile = facing * std::cos(t * kPi); break;
      }
      line[x] = AddLevel(line[x], int(std::lround(profile * weight)));
    }
  }
}

void RippleRandom(QImage& bitmap, int amount, uint32_t seed) {
  if (!Prepare(bitmap)) return;
  amount = std::clamp(amount, 1, 255);
  QRandomGenerator rng(seed);
  // bounded(2a + 1) gives 0..2a; subtracting a gives shifts from -a to a. The same seed always
  // gives the same ripple.
  ShiftRows(bitmap, [&](int) { return int(rng.bounded(2 * amount + 1)) - amount; });
}

void RippleTooth(QImage& bitmap, int amount) {
  if (!Prepare(bitmap)) return;
  amount = std::clamp(amount, 1, 255);
  const int period = 2 * amount;
  // A sawtooth: for a = 3 the shifts run -3, -2, -1, 0, 1, 2 and then jump back to -3.
  ShiftRows(bitmap, [&](int y) { return y % period - amount; });
}

void RippleTriangles(QImage& bitmap, int amount) {
  if (!Prepare(bitmap)) return;
  amount = std::clamp(amount, 1, 255);
  const int period = 4 * amount;
  // A triangle wave: for a = 2 the period is 8, and rows 0..7 shift by 0, 1, 2, 1, 0, -1, -2, -1.
  ShiftRows(bitmap, [&](int y) {
    const int p = y % period;  // 0 .. 4a-1: up from 0 to a, down to -a, back to 0
    if (p <= amount) return p;
    if (p <= 3 * amount) return 2 * amount - p;
    return p - 4 * amount;
  });
}

void Triangles(QImage& bitmap, int amount) {
  if (!Prepare(bitmap)) return;
  // Cells are at least 2 pixels wide; cells on the right and bottom edges are cut to what is left
  // (cw, ch).
  const int s = std::clamp(amount, 2, 255);
  const int w = bitmap.width(), h = bitmap.height();
  for (int cy = 0; cy < h; cy += s) {
    for (int cx = 0; cx < w; cx += s) {
      const int cw = std::min(s, w - cx), ch = std::min(s, h - cy);
      // Upper triangle: x * ch < y * cw is false (above the diagonal), lower one true.
      long long sum[2][3] = {}, n[2] = {};
      // Splits each cell along its top-left to bottom-right diagonal, comparing by cross
      // multiplication so that uneven edge cells split exactly.
      auto half = [&](int x, int y) { return (long long)(x) * ch < (long long)(y) * cw ? 1 : 0; };
      for (int y = 0; y < ch; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(cy + y));
        for (int x = 0; x < cw; ++x) {
          const QRgb p = line[cx + x];
          const int k = half(x, y);
          sum[k][0] += qRed(p); sum[k][1] += qGreen(p); sum[k][2] += qBlue(p); ++n[k];
        }
      }
      QRgb fill[2];
      for (int k = 0; k < 2; ++k)
        fill[k] = n[k] ? qRgb(int(sum[k][0] / n[k]), int(sum[k][1] / n[k]), int(sum[k][2] / n[k])) : 0;
      for (int y = 0; y < ch; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(cy + y));
        for (int x = 0; x < cw; ++x) line[cx + x] = fill[half(x, y)];
      }
    }
  }
}

// The factor is clamped to 1..50, giving 4..200 iterations.
int MandelbrotIterations(int factor) { return std::clamp(factor, 1, 50) * 4; }

int MandelbrotEscape(int x, int y, int width, int height, int limit) {
  // The picture spans the real axis -2.2 .. 1.0 and the imaginary -1.2 .. 1.2.
  const double cr = -2.2 + 3.2 * (x + 0.5) / std::max(1, width);
  const double ci = -1.2 + 2.4 * (y + 0.5) / std::max(1, height);
  double zr = 0, zi = 0;
  for (int n = 0; n < limit; ++n) {
    const double zr2 = zr * zr, zi2 = zi * zi;
    // Returns the number of steps before |z| passed 2; a point still bounded after limit steps
    // returns limit and counts as inside.
    if (zr2 + zi2 > 4.0) return n;
    zi = 2 * zr * zi + ci;
    zr = zr2 - zi2 + cr;
  }
  return limit;
}

void MandelbrotMask(QImage& bitmap, int factor) {
  if (!Prepare(bitmap)) return;
  const int limit = MandelbrotIterations(factor);
  const int w = bitmap.width(), h = bitmap.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = MandelbrotEscape(x, y, w, h, limit);
      // Inside points keep their colour; outside points darken with how quickly they escape: with
      // limit 40, n = 10 keeps a quarter of each channel.
      if (n < limit) line[x] = Scale(line[x], n, limit);
    }
  }
}

void MandelbrotFrame(QImage& bitmap, int factor, TColor color) {
  if (!Prepare(bitmap)) return;
  const int limit = MandelbrotIterations(factor);
  const QRgb fill = ToQColor(color).rgb();
  const int w = bitmap.width(), h = bitmap.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < w; ++x)
      if (MandelbrotEscape(x, y, w, h, limit) < limit) line[x] = fill;
  }
}

// Integer division: intensity 1 gives 80, 3 gives 26 and 10 gives 8; a higher intensity marks
// fainter edges.
int OutlineThreshold(int intensity) { return 80 / std::clamp(intensity, 1, 10); }

void OutlineTrace(QImage& bitmap, int intensity) {
  if (!Prepare(bitmap)) return;
  const int threshold = OutlineThreshold(intensity);
  const int w = bitmap.width(), h = bitmap.height();
  // Brightness of the unchanged picture, so blackened pixels mark no new edges.
  std::vector<int> lum(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
    for (int x = 0; x < w; ++x) lum[size_t(y) * w + x] = qGray(line[x]);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = lum[size_t(y) * w + x];
      // Only the right and lower neighbours are compared, and only where they exist; a difference
      // strictly above the threshold blackens this pixel.
      const bool right = x + 1 < w && std::abs(v - lum[size_t(y) * w + x + 1]) > threshold;
      const bool below = y + 1 < h && std::abs(v - lum[size_t(y + 1) * w + x]) > threshold;
      if (right || below) line[x] = qRgb(0, 0, 0);
    }
  }
}

void InvertColors(QImage& bitmap) {
  if (!Prepare(bitmap)) return;
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    // The complement also flips alpha, so alpha is forced back to opaque.
    for (int x = 0; x < bitmap.width(); ++x) line[x] = ~line[x] | 0xFF000000u;
  }
}

}  // namespace mq
