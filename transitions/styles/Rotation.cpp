#include "transitions/styles/Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/ParallelBands.h"

namespace mq {
namespace {

inline long long RoundEvenLd(long double v) { return std::llrint(v); }

constexpr int64_t kHalf = int64_t(1) << 31;
constexpr uint32_t kGuard = 42950;  // 1e-5 of a pixel

// One run of a row: the two sums stepped in 32.32 fixed point from U and V
// at x0; a sum whose fraction comes within kGuard of a half is rounded from
// its long double value instead. Everything the loop needs is a parameter,
// so it stays in registers.
void RotateSpan(uint32_t* __restrict out, const uint32_t* __restrict src, qsizetype stride, int W, int H, int cx,
                int cy, int64_t U, int64_t V, int64_t stepU, int64_t stepV, int x0, int x1,
                const long double* __restrict xc, const long double* __restrict xs, long double ys, long double yc) {
  for (int x = x0; x < x1; ++x, U += stepU, V += stepV) {
    int sx, sy;
    if (uint32_t(uint32_t(U) - (kHalf - kGuard)) < 2 * kGuard ||
        uint32_t(uint32_t(V) - (kHalf - kGuard)) < 2 * kGuard) [[unlikely]] {
      sx = int(cx + RoundEvenLd(xc[x] - ys));
      sy = int(cy + RoundEvenLd(xs[x] + yc));
    } else {
      sx = cx + int((U + kHalf) >> 32);
      sy = cy + int((V + kHalf) >> 32);
    }
    if (unsigned(sx) < unsigned(W) && unsigned(sy) < unsigned(H)) out[x] = src[sy * stride + sx];
  }
}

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

  for (int x = 0; x < W; ++x) {
    xc[size_t(x)] = (x - cx) * ca;
    xs[size_t(x)] = (x - cx) * sa;
  }
  const auto* srcBits = reinterpret_cast<const uint32_t*>(in.newFrame.constBits());
  const qsizetype stride = in.newFrame.bytesPerLine() / 4;
  const double cd = double(ca), sd = double(sa);
  constexpr int kTile = 32;
  constexpr long double kOne = 4294967296.0L;  // 2^32
  const int64_t stepU = std::llrint(ca * kOne), stepV = std::llrint(sa * kOne);
  // The source of a row runs across many source rows, so the picture is
  // done in tiles of kTile x kTile pixels to keep the source reads close.
  struct RowRun {
    long double ys, yc;
    int x0, x1;
  };
  std::vector<RowRun> rows(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) {
    RowRun& rr = rows[size_t(y)];
    rr.ys = (y - cy) * sa;
    rr.yc = (y - cy) * ca;
    const double ysd = double(rr.ys), ycd = double(rr.yc);
    // Both sums grow with x (cos a and sin a are not negative), so the
    // pixels with a source inside the frame form one run; find it roughly
    // with a margin and test each pixel exactly inside it.
    double lo = 0, hi = W;
    if (cd > 1e-9) {
      lo = std::max(lo, cx + (ysd - cx - 0.5) / cd - 2);
      hi = std::min(hi, cx + (ysd + W - cx - 0.5) / cd + 2);
    }
    if (sd > 1e-9) {
      lo = std::max(lo, cx + (-ycd - cy - 0.5) / sd - 2);
      hi = std::min(hi, cx + (-ycd + H - cy - 0.5) / sd + 2);
    }
    rr.x0 = rr.x1 = 0;
    if (lo < hi) {
      rr.x0 = std::max(0, int(lo));
      rr.x1 = std::min(W, int(hi) + 1);
    }
  }
  // Within a tile's row the two sums are stepped in 32.32 fixed point from
  // the exact long double value at the tile's edge, so the drift stays far
  // below kGuard (RotateSpan). Bands of tile rows go to the thread pool; each writes its own rows.
  auto* dstBits = reinterpret_cast<uint32_t*>(display.bits());  // detached before the bands write
  const qsizetype dstStride = display.bytesPerLine() / 4;
  const int tileRows = (H + kTile - 1) / kTile;
  ParallelBands(tileRows, 1, [&](int t0, int t1) {
    for (int yb = t0 * kTile; yb < std::min(H, t1 * kTile); yb += kTile) {
      const int ye = std::min(H, yb + kTile);
      for (int xb = 0; xb < W; xb += kTile) {
        for (int y = yb; y < ye; ++y) {
          const RowRun& rr = rows[size_t(y)];
          const int xs0 = std::max(xb, rr.x0), xs1 = std::min(xb + kTile, rr.x1);
          if (xs0 >= xs1) continue;
          const int64_t U = std::llrint((xc[size_t(xs0)] - rr.ys) * kOne);
          const int64_t V = std::llrint((xs[size_t(xs0)] + rr.yc) * kOne);
          RotateSpan(dstBits + y * dstStride, srcBits, stride, W, H, cx, cy, U, V, stepU,
                     stepV, xs0, xs1, xc.data(), xs.data(), rr.ys, rr.yc);
        }
      }
    }
  });
}

}  // namespace mq
