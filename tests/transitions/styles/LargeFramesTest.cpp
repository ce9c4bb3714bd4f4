// Full-size frames of the styles that run over bands of rows on threads: the
// rotations against the per-pixel extended-precision model, and the random
// squares against the same draws as single rectangles through a coverage mask, at sizes where the
// bands, tiles and cells meet in every way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "StyleTestSupport.h"
#include "transitions/styles/CoverageMask.h"
#include "transitions/styles/RegionStyles.h"

using namespace mq;
using namespace mqtest;

namespace {

// Every pixel of the new picture holds its own index y * W + x.
QImage Indexed(int w, int h, uint32_t base) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | ((base + uint32_t(y) * uint32_t(w) + uint32_t(x)) & 0xFFFFFF);
  }
  return img;
}

}  // namespace

TEST(LargeFrames, RotationsMatchTheExtendedPrecisionModel) {
  struct Size {
    int w, h;
  };
  for (const Size sz : {Size{1921, 1079}, Size{333, 777}}) {
    const int W = sz.w, H = sz.h;
    const QImage oldPic = Indexed(W, H, 0x800000), newPic = Indexed(W, H, 0);
    for (int style = 119; style <= 122; ++style) {
      for (int p : {1, 13, 50, 77, 99}) {
        FixedRandom rng(0);
        const Frame f = Compose(style, oldPic, newPic, p, 1, rng);
        const int cx = (style == 121 || style == 122) ? W : -1, cy = (style == 120 || style == 122) ? H : -1;
        const long double a = (100 - p) * std::numbers::pi_v<long double> / 200;
        const long double ca = std::cos(a), sa = std::sin(a);
        int wrong = 0;
        for (int y = 0; y < H && wrong < 3; ++y) {
          const auto* got = reinterpret_cast<const uint32_t*>(f.display.constScanLine(y));
          for (int x = 0; x < W; ++x) {
            const long long sx = cx + std::llrint((x - cx) * ca - (y - cy) * sa);
            const long long sy = cy + std::llrint((x - cx) * sa + (y - cy) * ca);
            const bool inside = sx >= 0 && sx < W && sy >= 0 && sy < H;
            const uint32_t want = inside ? reinterpret_cast<const uint32_t*>(newPic.constScanLine(int(sy)))[sx]
                                         : reinterpret_cast<const uint32_t*>(oldPic.constScanLine(y))[x];
            if (got[x] != want && ++wrong <= 3)
              ADD_FAILURE() << W << "x" << H << " style " << style << " p" << p << " pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(LargeFrames, RandomSquaresDrawTheirMask) {
  struct Size {
    int w, h;
  };
  for (const Size sz : {Size{1920, 1080}, Size{1001, 1003}, Size{7, 300}, Size{1, 1}}) {
    const QImage oldPic = Indexed(sz.w, sz.h, 0x800000), newPic = Indexed(sz.w, sz.h, 0);
    for (int p : {1, 9, 10, 50, 99}) {
      SeededRandom forFrame(uint32_t(p * 31 + sz.w)), forMask(uint32_t(p * 31 + sz.w));
      const Frame f = Compose(127, oldPic, newPic, p, 5, forFrame);
      // The squares one by one, as the style table gives them.
      const int d = std::max(std::min(sz.w, sz.h) / 50 + p / 10, 1);
      std::vector<SRect> squares;
      for (int x = 0; x < sz.w; x += d)
        for (int y = 0; y < sz.h; y += d)
          if (forMask.Random(100) < p) squares.push_back({x - d, y - d, x + d, y + d});
      CoverageMask mask(sz.w, sz.h);
      for (const SRect& r : squares) mask.AddRect(r);
      QImage want = oldPic.copy();
      mask.CopyThrough(newPic, want);
      EXPECT_EQ(f.display, want) << sz.w << "x" << sz.h << " p" << p;
    }
  }
}
