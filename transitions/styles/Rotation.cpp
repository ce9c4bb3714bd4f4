#include "transitions/styles/Rotation.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace mq {
namespace {

// Nearest integer, halves to even, in the default rounding mode.
inline double RoundEven(double v) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  return (v + kMagic) - kMagic;
}

// Near enough to a half that the double sum may round otherwise than the
// long double one.
inline bool NearHalf(double v, double r) {
  const double f = v - r;
  return std::fabs(std::fabs(f) - 0.5) < 1e-6;
}

inline long long RoundEvenLd(long double v) { return std::llrint(v); }

}  // namespace

void RotationPivot(int style, int W, int H, int& cx, int& cy) {
  cx = (style == 121 || style == 122) ? W : -1;
  cy = (style == 120 || style == 122) ? H : -1;
}

void Rotate(int style, const StyleInput& in, QImage& display) {
  const int W = in.g.W, H = in.g.H;
  if (W <= 0 || H <= 0) return;
  int cx = 0, cy = 0;
  RotationPivot(style, W, H, cx, cy);
  const long double a = (100 - in.progress) * std::numbers::pi_v<long double> / 200;
  const long double ca = std::cos(a), sa = std::sin(a);
  // Column terms (x - cx) cos a and (x - cx) sin a, row terms (y - cy) sin a
  // and (y - cy) cos a.
  const size_t n = static_cast<size_t>(W);
  std::vector<long double> xc(n), xs(n);
  std::vector<double> xcd(n), xsd(n);
  for (int x = 0; x < W; ++x) {
    xc[size_t(x)] = (x - cx) * ca;
    xs[size_t(x)] = (x - cx) * sa;
    xcd[size_t(x)] = double(xc[size_t(x)]);
    xsd[size_t(x)] = double(xs[size_t(x)]);
  }
  const QImage& src = in.newFrame;
  for (int y = 0; y < H; ++y) {
    const long double ys = (y - cy) * sa, yc = (y - cy) * ca;
    const double ysd = double(ys), ycd = double(yc);
    auto* out = reinterpret_cast<uint32_t*>(display.scanLine(y));
    for (int x = 0; x < W; ++x) {
      const double u = xcd[size_t(x)] - ysd, v = xsd[size_t(x)] + ycd;
      const double ur = RoundEven(u), vr = RoundEven(v);
      long long sx = cx + (long long)ur, sy = cy + (long long)vr;
      if (NearHalf(u, ur) || NearHalf(v, vr)) {
        sx = cx + RoundEvenLd(xc[size_t(x)] - ys);
        sy = cy + RoundEvenLd(xs[size_t(x)] + yc);
      }
      if (sx < 0 || sx >= W || sy < 0 || sy >= H) continue;
      out[x] = reinterpret_cast<const uint32_t*>(src.constScanLine(int(sy)))[sx];
    }
  }
}

}  // namespace mq
