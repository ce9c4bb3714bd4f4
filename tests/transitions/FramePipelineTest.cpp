// The headless frame pipeline: style 0, styles above 127, the cross-fade's
// exact arithmetic, the ends of every run and the aspect-fitted rectangle.
#include <gtest/gtest.h>

#include <QPainter>

#include "transitions/FramePipeline.h"

using namespace mq;

namespace {

// Old and new frames that together hold every pair of byte values: in the
// blue byte old = x and new = y, in the green byte old = y and new = x, and
// in the red byte a mix of both.
QImage Plane(bool isNew) {
  QImage img(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // 256 x 256 pixels are 65536, exactly the number of byte pairs. So in the blue byte each
      // (old, new) pair occurs at one pixel: old x at column x, new y at row y.
      const int b = isNew ? y : x, g = isNew ? x : y, r = isNew ? 255 - x : (x ^ y);
      img.setPixel(x, y, qRgb(r, g, b));
    }
  return img;
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

class FixedRandom : public IRandom {
 public:
  // Always picking the middle makes any random choice of a style repeat on each call, so two
  // compositions of the same frame can be compared. An n of zero or below gives 0.
  int Random(int n) override { return n > 0 ? n / 2 : 0; }
};

bool SameImage(const QImage& a, const QImage& b) {
  // Converting both sides first keeps a format difference from counting as a pixel difference.
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

QImage Noise(int w, int h, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t x = seed;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) {
      x = x * 1664525u + 1013904223u;
      // Setting the top byte makes every pixel opaque. The rest is the top 24 bits of the
      // congruential state.
      img.setPixel(i, y, 0xFF000000u | (x >> 8));
    }
  return img;
}

void CheckCrossFade(const QImage& oldF, const QImage& newF) {
  FixedRandom rng;
  // RGB32 has 4 bytes per pixel, and the check below compares row bytes one by one.
  const int rowBytes = oldF.width() * 4;
  for (int p = 0; p <= 100; ++p) {
    // Style 118 is the style these tests check as the cross-fade, with step 4, at every progress
    // from 0 to 100.
    const QImage got = ComposeFrame(oldF, newF, 118, p, 4, rng);
    ASSERT_EQ(got.size(), newF.size());
    int bad = 0;
    // Reporting stops after 5 mismatching bytes for one progress value, so a broken blend does not
    // flood the output.
    for (int y = 0; y < got.height() && bad < 5; ++y) {
      const uchar* g = got.constScanLine(y);
      const uchar* o = oldF.constScanLine(y);
      const uchar* n = newF.constScanLine(y);
      for (int i = 0; i < rowBytes; ++i) {
        // Each product is truncated on its own before adding. For o=255, n=0, p=33 that gives
        // 17085/100 = 170. For o=1, n=1, p=50 it gives 0 + 0 = 0, below both inputs. The fourth
        // byte of each pixel, the alpha byte on a little-endian machine, must be 255.
        const int want = (i % 4 == 3) ? 255 : (o[i] * (100 - p)) / 100 + (n[i] * p) / 100;
        if (g[i] != want) {
          ADD_FAILURE() << "p=" << p << " row " << y << " byte " << i << " old " << int(o[i]) << " new "
                        << int(n[i]) << ": got " << int(g[i]) << " want " << want;
          if (++bad >= 5) break;
        }
      }
    }
  }
}

}  // namespace

TEST(CrossFade, EveryBytePairAtEveryProgress) { CheckCrossFade(Plane(false), Plane(true)); }

TEST(CrossFade, RowsOfEveryLength) {
  // Widths that leave a remainder for the short and the scalar row ends.
  for (int w : {1, 3, 7, 8, 9, 13, 37}) {
    SCOPED_TRACE(w);
    // Each width gets two different seeds, so old and new rows never match.
    CheckCrossFade(Noise(w, 3, 11u * unsigned(w)), Noise(w, 3, 7u + unsigned(w)));
  }
}

TEST(CrossFade, OnlyThePictureAreaOfTheDisplayChanges) {
  // A display wider than the new frame keeps its extra columns.
  const QImage newF = Solid(4, 3, qRgb(200, 100, 0));
  // The display is 6 pixels wide against the new frame's 4, and it also serves as the old frame.
  QImage display = Solid(6, 3, qRgb(0, 0, 0));
  FixedRandom rng;
  FrameRequest req;
  req.style = 118;
  req.progress = 50;
  req.rng = &rng;
  ComposeNewFrame(display, newF, display, req);
  // Inside the picture area at p=50: 200*50/100 + 0 = 100 and 100*50/100 = 50. Column 4 lies
  // outside the 4-pixel-wide new frame and stays black.
  EXPECT_EQ(display.pixel(3, 1), qRgb(100, 50, 0));
  EXPECT_EQ(display.pixel(4, 1), qRgb(0, 0, 0));
}

TEST(FramePipeline, EndsOfTheRun) {
  const QImage oldF = Solid(40, 30, qRgb(10, 20, 30)), newF = Solid(40, 30, qRgb(200, 150, 100));
  FixedRandom rng;
  struct Case {
    int style, progress;
    bool showsNew;
  };
  // Styles 5, 51, 118 and 127 show the new frame at 100, and some of them the old at 0. 128 and
  // above leave the old frame at any progress, and style 0 shows the new frame even at progress 0.
  const Case cases[] = {
      {118, 0, false}, {118, 100, true}, {5, 0, false},   {5, 100, true},    {51, 100, true},
      {127, 0, false}, {127, 100, true}, {128, 100, false}, {200, 50, false}, {255, 100, false},
      {0, 0, true},    {0, 37, true},    {0, 100, true},
  };
  for (const Case& c : cases) {
    const QImage got = ComposeFrame(oldF, newF, c.style, c.progress, 4, rng);
    EXPECT_TRUE(SameImage(got, c.showsNew ? newF : oldF)) << "style " << c.style << " p " << c.progress;
  }
}

TEST(FramePipeline, StyleZeroAndStylesAbove127) {
  const QImage oldF = Solid(8, 6, qRgb(1, 2, 3)), newF = Solid(8, 6, qRgb(250, 240, 230));
  FixedRandom rng;
  const QRgb drawn = qRgb(255, 0, 0);
  struct Case {
    const char* name;
    int style, progress;
    bool reverse, handler;
    bool composed;
    int outProgress;
    QRgb pixel;
  };
  const Case cases[] = {
      {"instant switch forward", 0, 4, false, false, true, 100, qRgb(250, 240, 230)},
      {"instant switch in reverse ends at the old picture", 0, 96, true, false, true, 0, qRgb(1, 2, 3)},
      {"custom drawing kept before the end", 0, 50, false, true, true, 50, drawn},
      {"custom drawing replaced at 100", 0, 100, false, true, true, 100, qRgb(250, 240, 230)},
      {"style above 127 draws nothing", 130, 100, false, false, false, 100, qRgb(1, 2, 3)},
  };
  for (const Case& c : cases) {
    // The display starts as a copy of the old frame, so the handler can check what it holds on
    // entry.
    QImage display = oldF.copy();
    FrameRequest req;
    req.style = c.style;
    req.progress = c.progress;
    req.reverse = c.reverse;
    req.rng = &rng;
    bool called = false;
    if (c.handler)
      req.customDraw = [&](const QImage& nf, QImage& d) {
        called = true;
        EXPECT_EQ(nf.pixel(0, 0), newF.pixel(0, 0));
        EXPECT_EQ(d.pixel(0, 0), oldF.pixel(0, 0)) << "the display holds the old picture on entry";
        d.fill(drawn);
      };
    const FrameOutcome out = ComposeNewFrame(oldF, newF, display, req);
    EXPECT_EQ(out.composed, c.composed) << c.name;
    EXPECT_EQ(out.progress, c.outProgress) << c.name;
    EXPECT_EQ(called, c.handler) << c.name;
    EXPECT_EQ(display.pixel(3, 3), c.pixel) << c.name;
    // A composed frame reports invalidations, and the last one is the whole 8 x 6 picture. A frame
    // that draws nothing reports none.
    if (c.composed) {
      ASSERT_FALSE(out.invalidations.empty()) << c.name;
      EXPECT_EQ(out.invalidations.back(), QRect(0, 0, 8, 6)) << c.name;
    } else {
      EXPECT_TRUE(out.invalidations.empty()) << c.name;
    }
  }
}

TEST(FramePipeline, CustomDrawingThatResizesTheBitmapIsBroughtBack) {
  const QImage oldF = Solid(8, 6, qRgb(1, 2, 3)), newF = Solid(8, 6, qRgb(9, 9, 9));
  QImage display = oldF.copy();
  FrameRequest req;
  req.progress = 50;
  // The handler replaces the display with a 3 x 3 bitmap. The pipeline brings it back to 8 x 6
  // RGB32, and pixel (1, 1), inside what the handler drew, stays white.
  req.customDraw = [](const QImage&, QImage& d) { d = Solid(3, 3, qRgb(255, 255, 255)); };
  ComposeNewFrame(oldF, newF, display, req);
  EXPECT_EQ(display.size(), QSize(8, 6));
  EXPECT_EQ(display.format(), QImage::Format_RGB32);
  EXPECT_EQ(display.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(AspectFitted, Table) {
  struct Case {
    QSize s;
    QRect t, want;
  };
  // A 3 x 2 picture in 10 x 10 gets width 10 and height 7, then a top of (10 - 7) / 2 = 1. A 100 x
  // 50 picture in 30 x 10 is limited by the height: width 20, left (30 - 20) / 2 = 5.
  const Case cases[] = {
      {{20, 10}, {0, 0, 40, 40}, {0, 10, 40, 20}},     // wide picture: full width, centred vertically
      {{10, 20}, {0, 0, 40, 40}, {10, 0, 20, 40}},     // tall picture
      {{20, 10}, {5, 7, 40, 40}, {5, 17, 40, 20}},     // moved with the target
      {{3, 2}, {0, 0, 10, 10}, {0, 1, 10, 7}},         // the height 6.67 rounds to 7
      {{100, 50}, {0, 0, 30, 10}, {5, 0, 20, 10}},     // limited by the height
      {{0, 10}, {0, 0, 40, 40}, {0, 0, 0, 0}},         // empty picture
      {{20, 10}, {3, 4, 0, 40}, {3, 4, 0, 0}},         // empty target
  };
  for (const Case& c : cases) EXPECT_EQ(AspectFitted(c.s, c.t), c.want) << c.s.width() << "x" << c.s.height();
}

TEST(AllocateFrame, EmptySizesGiveAnEmptyBitmap) {
  // Zero or negative sizes give a null image. The third argument is the fill colour, as the 3 x 2
  // case shows.
  EXPECT_TRUE(AllocateFrame(0, 10, 0).isNull());
  EXPECT_TRUE(AllocateFrame(-5, -5, 0).isNull());
  const QImage f = AllocateFrame(3, 2, qRgb(1, 2, 3));
  EXPECT_EQ(f.format(), QImage::Format_RGB32);
  EXPECT_EQ(f.pixel(2, 1), qRgb(1, 2, 3));
}
