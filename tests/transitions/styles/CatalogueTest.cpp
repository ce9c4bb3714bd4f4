// Whole frames of every style: start and end pictures, what each frame may
// change, the worked numbers and the bounds of the random shapes.
#include <gtest/gtest.h>

#include <algorithm>

#include "StyleTestSupport.h"

using namespace mq;
using namespace mqtest;

namespace {

bool IsRegion(int s) { return (s >= 58 && s <= 117) || (s >= 123 && s <= 127); }

// Pictures with arbitrary content: every pixel of new differs from old.
QImage Pattern(int w, int h, uint32_t salt) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ salt;
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      img.setPixel(x, y, 0xFF000000u | ((v & 0xFFFFFFu) & ~0x010101u) | (salt & 0x010101u));
    }
  return img;
}

}  // namespace

TEST(Catalogue, GeometryAndWorkedNumbers) {
  struct Case {
    int w, h, p, step, X, Y, N;
  } cases[] = {
      {400, 300, 50, 4, 200, 150, 18}, {300, 400, 50, 4, 150, 200, 18}, {400, 300, 100, 10, 400, 300, 44},
      {300, 400, 100, 10, 300, 400, 44}, {31, 7, 37, 5, 11, 2, 2},       {2, 3, 50, 10, 1, 2, 0},
      {1, 1, 49, 1, 0, 0, 0},          {0, 0, 50, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const FrameGeometry g = FrameGeometry::Compute(c.w, c.h, c.p, c.step);
    EXPECT_EQ(g.X, c.X) << c.w << "x" << c.h << " p" << c.p;
    EXPECT_EQ(g.Y, c.Y) << c.w << "x" << c.h << " p" << c.p;
    EXPECT_EQ(g.N, c.N) << c.w << "x" << c.h << " step" << c.step;
  }

  const QImage oldPic = Pattern(400, 300, 0x010101), newPic = Pattern(400, 300, 0);
  SeededRandom rng(1);
  // Style 5: a wipe of (0, 0, 200, 300).
  const Frame f5 = Compose(5, oldPic, newPic, 50, 4, rng);
  EXPECT_EQ(f5.result.invalidate, QRect(0, 0, 200, 300));
  EXPECT_TRUE(f5.result.earlyInvalidations.empty());
  for (int x : {0, 199, 200, 399})
    for (int y : {0, 299})
      EXPECT_EQ(f5.display.pixel(x, y), (x < 200 ? newPic : oldPic).pixel(x, y)) << x << "," << y;
  // Style 60: 2X = 400 is still the first phase and snaps to the full width:
  // the even rows are complete, no odd row has started.
  const Frame f60 = Compose(60, oldPic, newPic, 50, 4, rng);
  EXPECT_EQ(f60.result.invalidate, QRect(0, 0, 400, 300));
  for (int y = 0; y < 300; ++y) {
    const bool even = (y / 5) % 2 == 0;
    for (int x : {0, 1, 200, 398, 399})
      ASSERT_EQ(f60.display.pixel(x, y), (even ? newPic : oldPic).pixel(x, y)) << x << "," << y;
  }
}

// Every style on a handful of sizes: progress 0 leaves the old picture,
// progress 100 shows the new one, and each frame between changes only
// pixels it invalidates, taking them from the new picture (in place for the
// region styles).
TEST(Catalogue, EveryStyleOnEverySize) {
  struct Size {
    int w, h;
    std::vector<int> progress;
  };
  const std::vector<int> all = [] {
    std::vector<int> v;
    for (int p = 0; p <= 100; ++p) v.push_back(p);
    return v;
  }();
  const Size sizes[] = {{400, 300, {0, 50, 100}}, {300, 400, {0, 50, 100}},
                        {1, 1, all}, {2, 3, all}, {31, 7, all}};
  for (const Size& sz : sizes) {
    const QImage oldPic = CodedOld(sz.w, sz.h), newPic = CodedNew(sz.w, sz.h);
    for (int style = 1; style <= 127; ++style) {
      SeededRandom rng{uint32_t(style)};
      for (int p : sz.progress) {
        const Frame f = Compose(style, oldPic, newPic, p, 7, rng);
        const std::string where = std::to_string(sz.w) + "x" + std::to_string(sz.h) + " style " +
                                  std::to_string(style) + " p" + std::to_string(p);
        if (p == 0) {
          ASSERT_EQ(f.display, oldPic) << where;
          ASSERT_TRUE(f.result.earlyInvalidations.empty()) << where;
        }
        if (p == 100) {
          ASSERT_EQ(f.display, newPic) << where;
        }
        std::vector<QRect> rects = f.result.earlyInvalidations;
        rects.push_back(f.result.invalidate);
        std::vector<uint8_t> inval(size_t(sz.w) * size_t(sz.h), 0);
        for (const QRect& r : rects) {
          const QRect c = r & QRect(0, 0, sz.w, sz.h);
          for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x) inval[size_t(y) * size_t(sz.w) + size_t(x)] = 1;
        }
        if (p == 100) {
          // The pipeline's full draw changes everything: the rectangles given
          // for the last frame must still cover the picture.
          ASSERT_EQ(std::count(inval.begin(), inval.end(), 1), int64_t(sz.w) * sz.h) << where;
          continue;
        }
        if (style == 118) continue;  // blends: neither picture's pixel
        for (int y = 0; y < sz.h; ++y) {
          const auto* disp = reinterpret_cast<const QRgb*>(f.display.constScanLine(y));
          const auto* was = reinterpret_cast<const QRgb*>(oldPic.constScanLine(y));
          const auto* now = reinterpret_cast<const QRgb*>(newPic.constScanLine(y));
          for (int x = 0; x < sz.w; ++x) {
            if (disp[x] == was[x]) continue;
            ASSERT_TRUE(inval[size_t(y) * size_t(sz.w) + size_t(x)])
                << where << " changed but not invalidated " << x << "," << y;
            // Only new pixels arrive; the region styles keep them in place.
            if (IsRegion(style)) {
              ASSERT_EQ(disp[x], now[x]) << where << " " << x << "," << y;
            } else {
              ASSERT_EQ(qBlue(disp[x]), 0xA0) << where << " " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(Catalogue, StylesAboveTheCatalogueDrawNothing) {
  const QImage oldPic = Pattern(31, 7, 0x010101), newPic = Pattern(31, 7, 0);
  SeededRandom rng(3);
  for (int style : {128, 129, 200, 255})
    for (int p : {1, 50, 99}) {
      QImage display = oldPic.copy();
      const StyleInput in{oldPic, newPic, p, 10, FrameGeometry::Compute(31, 7, p, 10), rng};
      RunCatalogueStyle(style, in, display);
      EXPECT_EQ(display, oldPic) << style << " p" << p;
    }
}

// The random shapes within their limits, on a picture large enough for real
// jitter and bar tips.
TEST(Catalogue, RandomShapeBounds) {
  const int W = 400, H = 300;
  const QImage oldPic = CodedOld(W, H);
  QImage newPic(W, H, QImage::Format_RGB32);
  newPic.fill(qRgb(1, 2, 0xA0));
  auto isNew = [](const Frame& f, int x, int y) { return qBlue(f.display.pixel(x, y)) == 0xA0; };
  SeededRandom rng(11);
  for (int p : {1, 20, 50, 80, 99}) {
    const FrameGeometry g = FrameGeometry::Compute(W, H, p, 10);
    // Ragged rows from the right: each band's edge within the jitter of W - X.
    {
      const int J = W / 7;
      const Frame f = Compose(65, oldPic, newPic, p, 10, rng);
      for (int y = 0; y < H; ++y) {
        int first = W;
        for (int x = W - 1; x >= 0 && isNew(f, x, y); --x) first = x;
        for (int x = 0; x < first; ++x) ASSERT_FALSE(isNew(f, x, y)) << "p" << p << " row " << y;
        ASSERT_GE(first, g.W - g.X - (J - 1)) << "p" << p << " row " << y;
        ASSERT_LE(first, g.W - g.X + (J - 1)) << "p" << p << " row " << y;
      }
      // A fresh pattern every frame.
      const Frame again = Compose(65, oldPic, newPic, p, 10, rng);
      EXPECT_NE(f.display, again.display) << "p" << p;
    }
    // Bars from the right and from the top: the solid bar is always in, no
    // tip reaches beyond a tenth of the side.
    {
      const Frame f = Compose(123, oldPic, newPic, p, 10, rng);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const bool solid = x >= W - g.X, beyond = x < W - g.X - W / 10;
          if (solid || beyond) {
            ASSERT_EQ(isNew(f, x, y), solid) << "p" << p << " " << x << "," << y;
          }
        }
      const Frame t = Compose(126, oldPic, newPic, p, 10, rng);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const bool solid = y < g.Y, beyond = y >= g.Y + H / 10;
          if (solid || beyond) {
            ASSERT_EQ(isNew(t, x, y), solid) << "p" << p << " " << x << "," << y;
          }
        }
    }
  }
  // Squares: a draw below p takes every square, a draw of 99 none below 100.
  FixedRandom low(0), high(99);
  EXPECT_EQ(Compose(127, oldPic, newPic, 1, 10, low).display, newPic);
  EXPECT_EQ(Compose(127, oldPic, newPic, 99, 10, high).display, oldPic);
}
