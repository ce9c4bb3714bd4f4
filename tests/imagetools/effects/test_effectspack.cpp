#include "imagetools/effects/EffectsPack.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace mq;

namespace {

QImage Filled(int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

// A picture with a different colour in every pixel.
QImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 256));
  return img;
}

struct Op {
  const char* name;
  std::function<void(QImage&)> run;
};

const std::vector<Op>& AllOps() {
  static const std::vector<Op> ops = {
      {"bevel", [](QImage& i) { Buttonise(i, 10, 40); }},
      {"oval rimmed", [](QImage& i) { OvalButtonise(i, 10, 80, "rimmed"); }},
      {"oval round", [](QImage& i) { OvalButtonise(i, 10, 80, "round"); }},
      {"oval doubleround", [](QImage& i) { OvalButtonise(i, 10, 70, "doubleround"); }},
      {"ripple random", [](QImage& i) { RippleRandom(i, 5); }},
      {"ripple tooth", [](QImage& i) { RippleTooth(i, 5); }},
      {"ripple triangles", [](QImage& i) { RippleTriangles(i, 5); }},
      {"triangles", [](QImage& i) { Triangles(i, 7); }},
      {"mandelbrot mask", [](QImage& i) { MandelbrotMask(i, 6); }},
      {"mandelbrot frame", [](QImage& i) { MandelbrotFrame(i, 6, clRed); }},
      {"outline trace", [](QImage& i) { OutlineTrace(i, 1); }},
      {"invert", [](QImage& i) { InvertColors(i); }},
  };
  return ops;
}

}  // namespace

TEST(EffectsPack, EveryOperationKeepsTheSizeChangesThePictureAndLeavesNullAlone) {
  for (const Op& op : AllOps()) {
    SCOPED_TRACE(op.name);
    for (QSize size : {QSize(1, 1), QSize(3, 200), QSize(60, 40)}) {
      QImage img = Gradient(size.width(), size.height());
      op.run(img);
      EXPECT_EQ(img.size(), size);
      EXPECT_EQ(img.format(), QImage::Format_RGB32);
    }
    // A 60 x 40 picture shows every operation (a one-pixel one may not).
    const QImage before = Gradient(60, 40);
    QImage img = before;
    op.run(img);
    EXPECT_NE(img, before);
    // Pixels stay opaque.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 255);
    QImage null;
    EXPECT_NO_THROW(op.run(null));
    EXPECT_TRUE(null.isNull());
  }
}

TEST(EffectsPack, OtherFormatsAreTakenAsOpaqueBitmaps) {
  QImage img = Filled(4, 4, qRgb(10, 20, 30), QImage::Format_RGB888);
  InvertColors(img);
  EXPECT_EQ(img.format(), QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(2, 2), qRgb(245, 235, 225));
}

TEST(EffectsPack, InvertGivesTheComplementAndTwiceTheOriginal) {
  const QImage before = Gradient(17, 9);
  QImage img = before;
  InvertColors(img);
  for (QPoint p : {QPoint(0, 0), QPoint(16, 8), QPoint(5, 3)}) {
    const QRgb a = before.pixel(p), b = img.pixel(p);
    EXPECT_EQ(qRed(b), 255 - qRed(a));
    EXPECT_EQ(qGreen(b), 255 - qGreen(a));
    EXPECT_EQ(qBlue(b), 255 - qBlue(a));
  }
  InvertColors(img);
  EXPECT_EQ(img, before);
}

TEST(EffectsPack, BevelLightsTopLeftShadesBottomRightAndLeavesTheMiddle) {
  QImage img = Filled(40, 30, qRgb(128, 128, 128));
  Buttonise(img, 10, 80);
  EXPECT_EQ(qRed(img.pixel(0, 15)), 128 + 80);   // left edge
  EXPECT_EQ(qRed(img.pixel(20, 0)), 128 + 80);   // top edge
  EXPECT_EQ(qRed(img.pixel(39, 15)), 128 - 80);  // right edge
  EXPECT_EQ(qRed(img.pixel(20, 29)), 128 - 80);  // bottom edge
  EXPECT_EQ(qRed(img.pixel(5, 15)), 128 + 40);   // half way into the band
  EXPECT_EQ(img.pixel(20, 15), qRgb(128, 128, 128));
  EXPECT_EQ(img.pixel(10, 15), qRgb(128, 128, 128));  // just past the band
  // Levels clamp at white and black.
  QImage white = Filled(20, 20, qRgb(250, 250, 250));
  Buttonise(white, 5, 255);
  EXPECT_EQ(white.pixel(0, 10), qRgb(255, 255, 255));
  EXPECT_EQ(white.pixel(19, 10), qRgb(0, 0, 0));
  // Depth 0 or weight 0 change nothing.
  for (auto [depth, weight] : {std::pair{0, 80}, std::pair{10, 0}}) {
    QImage same = Gradient(20, 20);
    const QImage before = same;
    Buttonise(same, uint8_t(depth), weight);
    EXPECT_EQ(same, before);
  }
}

TEST(EffectsPack, OvalBevelDarkensTheCornersAndKeepsTheCentre) {
  for (const char* rim : {"rimmed", "round", "doubleround"}) {
    SCOPED_TRACE(rim);
    QImage img = Filled(60, 40, qRgb(128, 128, 128));
    OvalButtonise(img, 8, 70, rim);
    EXPECT_EQ(img.pixel(0, 0), qRgb(58, 58, 58));
    EXPECT_EQ(img.pixel(59, 39), qRgb(58, 58, 58));
    EXPECT_EQ(img.pixel(30, 20), qRgb(128, 128, 128));
  }
  // Round: the upper-left rim is lit, the lower-right shaded.
  QImage img = Filled(60, 60, qRgb(128, 128, 128));
  OvalButtonise(img, 10, 80, "round");
  EXPECT_GT(qRed(img.pixel(10, 10)), 128);
  EXPECT_LT(qRed(img.pixel(49, 49)), 128);
}

TEST(EffectsPack, OvalBevelRefusesAnUnknownRimStyleBeforeTouchingThePicture) {
  for (const char* rim : {"", "Rimmed", "normal", "double round"}) {
    QImage img = Gradient(10, 10);
    const QImage before = img;
    EXPECT_THROW(OvalButtonise(img, 5, 50, rim), std::invalid_argument) << rim;
    EXPECT_EQ(img, before);
  }
}

TEST(EffectsPack, RipplesShiftRowsByTheirWave) {
  // One column of red in a white picture shows each row's shift.
  auto column = [] {
    QImage img = Filled(41, 24, qRgb(255, 255, 255));
    for (int y = 0; y < 24; ++y) img.setPixel(20, y, qRgb(255, 0, 0));
    return img;
  };
  auto redAt = [](const QImage& img, int y) {
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == qRgb(255, 0, 0)) return x - 20;
    return 999;
  };
  struct Case {
    const char* name;
    std::function<void(QImage&)> run;
    std::vector<int> shifts;  // of rows 0, 1, 2, ...
  };
  const std::vector<Case> cases = {
      {"tooth 3", [](QImage& i) { RippleTooth(i, 3); }, {-3, -2, -1, 0, 1, 2, -3, -2}},
      {"triangles 2", [](QImage& i) { RippleTriangles(i, 2); }, {0, 1, 2, 1, 0, -1, -2, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = column();
    c.run(img);
    for (size_t y = 0; y < c.shifts.size(); ++y) EXPECT_EQ(redAt(img, int(y)), c.shifts[y]) << "row " << y;
  }
  // Random ripples stay within the amount and repeat for one seed.
  QImage a = column(), b = column(), other = column();
  RippleRandom(a, 4, 7);
  RippleRandom(b, 4, 7);
  RippleRandom(other, 4, 8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  for (int y = 0; y < 24; ++y) {
    EXPECT_LE(std::abs(redAt(a, y)), 4);
  }
}

TEST(EffectsPack, TrianglesFillEachHalfOfACellWithItsMeanColour) {
  QImage uniform = Filled(20, 20, qRgb(9, 99, 199));
  Triangles(uniform, 5);
  EXPECT_EQ(uniform, Filled(20, 20, qRgb(9, 99, 199)));

  // A 4 x 4 cell: left two columns black, right two white.
  QImage img = Filled(4, 4, qRgb(255, 255, 255));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) img.setPixel(x, y, qRgb(0, 0, 0));
  Triangles(img, 4);
  // Two colours remain, one per triangle, and the corners sit in different halves.
  const QRgb upperRight = img.pixel(3, 0), lowerLeft = img.pixel(0, 3);
  EXPECT_NE(upperRight, lowerLeft);
  EXPECT_GT(qRed(upperRight), qRed(lowerLeft));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(img.pixel(x, y) == upperRight || img.pixel(x, y) == lowerLeft);
}

TEST(EffectsPack, MandelbrotFrameFillsWhatEscapesAndKeepsTheSet) {
  const int w = 64, h = 48;
  QImage img = Filled(w, h, qRgb(1, 2, 3));
  MandelbrotFrame(img, 6, 0x00FF8000);  // blue 255, green 128, red 0
  const int limit = MandelbrotIterations(6);
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 128, 255));                        // far corner escapes at once
  EXPECT_EQ(MandelbrotEscape(w * 69 / 100, h / 2, w, h, limit), limit);  // c near 0: inside the set
  EXPECT_EQ(img.pixel(w * 69 / 100, h / 2), qRgb(1, 2, 3));
  // The mask darkens by the escape count, and keeps the set.
  QImage mask = Filled(w, h, qRgb(200, 200, 200));
  MandelbrotMask(mask, 6);
  EXPECT_EQ(mask.pixel(w * 69 / 100, h / 2), qRgb(200, 200, 200));
  const int n = MandelbrotEscape(0, 0, w, h, limit);
  EXPECT_EQ(qRed(mask.pixel(0, 0)), 200 * n / limit);
  // Factors are clamped to 1..50.
  EXPECT_EQ(MandelbrotIterations(0), MandelbrotIterations(1));
  EXPECT_EQ(MandelbrotIterations(99), MandelbrotIterations(50));
}

TEST(EffectsPack, OutlineTraceBlackensEdgesOnly) {
  // Left half dark, right half light: the column left of the boundary turns black.
  QImage img = Filled(10, 6, qRgb(200, 200, 200));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(20, 20, 20));
  OutlineTrace(img, 1);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(img.pixel(4, y), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(3, y), qRgb(20, 20, 20));
    EXPECT_EQ(img.pixel(5, y), qRgb(200, 200, 200));
  }
  // A step smaller than the threshold is no edge; a higher intensity finds it.
  const int step = OutlineThreshold(1) - 1;
  QImage soft = Filled(4, 1, qRgb(100, 100, 100));
  soft.setPixel(2, 0, qRgb(100 + step, 100 + step, 100 + step));
  soft.setPixel(3, 0, qRgb(100 + step, 100 + step, 100 + step));
  QImage harder = soft;
  OutlineTrace(soft, 1);
  EXPECT_EQ(soft.pixel(1, 0), qRgb(100, 100, 100));
  OutlineTrace(harder, 10);
  EXPECT_EQ(harder.pixel(1, 0), qRgb(0, 0, 0));
}
