/*
 * Exercises the picture effects and the TOrImage control: per-pixel effects on one-pixel greys,
 * noise made through a scripted random source, and neighbourhood filters on tiny hand-built
 * images. It then covers the control's setters, caches, layout, mouse hooks and on-screen
 * painting. Helpers build solid RGB32 images, so each expected value can be traced from a known
 * input. ScriptedRandom swaps the effect random source only for its own scope, so a noise check
 * must keep that object alive while it makes its calls.
 */
#include "imagetools/OrImage.h"

#include "imaging/Graphic.h"
#include "support/TestSupport.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace mq;

namespace {

// Fills a w×h RGB32 image with one colour; RGB32 is the format the effect tests expect back.
QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

QImage Grey1(int v) { return Solid(1, 1, qRgb(v, v, v)); }

// Lets set fill the effect values, runs ApplyEffectPixels with no noise pattern on a one-pixel
// grey of value v, and returns only red: the input is grey, so one channel is enough.
int RunGrey(int v, const std::function<void(TEffectValues&)>& set) {
  TEffectValues e;
  set(e);
  QImage out;
  ApplyEffectPixels(Grey1(v), nullptr, e, out);
  return qRed(out.pixel(0, 0));
}

// Replays fixed draws, then zeros.
struct ScriptedRandom {
  // Installs a generator that hands out the queued draws in order and 0 once the queue is empty,
  // so the test controls each noise value exactly.
  explicit ScriptedRandom(std::deque<int> draws) {
    SetEffectRandom([d = std::move(draws)](int n) mutable {
      int v = 0;
      if (!d.empty()) {
        v = d.front();
        d.pop_front();
      }
      // Brings the draw into 0..n-1; max(n, 1) keeps a zero or negative n from dividing by zero.
      // For example, draw 4 with n 5 stays 4.
      return v % std::max(n, 1);
    });
  }
  // Passing nullptr puts back the generator used outside the scope, which the later real-generator
  // checks rely on.
  ~ScriptedRandom() { SetEffectRandom(nullptr); }
};

}  // namespace

TEST(EffectPixels, OneChannelWorkedValues) {
  struct Case {
    const char* what;
    std::function<void(TEffectValues&)> set;
    int in, out;
  };
  const Case cases[] = {
      {"contrast up", [](TEffectValues& e) { e.PicContrast = 100; }, 200, 228},
      {"contrast down", [](TEffectValues& e) { e.PicContrast = 100; }, 50, 20},
      {"lightness", [](TEffectValues& e) { e.PicLightness = 100; }, 100, 160},
      {"darkness", [](TEffectValues& e) { e.PicDarkness = 100; }, 200, 122},
      {"split light 128", [](TEffectValues& e) { e.PicSplitlight = 1; }, 128, 181},
      {"split light 64", [](TEffectValues& e) { e.PicSplitlight = 1; }, 64, 98},
      {"posterize 49", [](TEffectValues& e) { e.PicPosterize = 100; }, 49, 0},
      {"posterize half to even 50", [](TEffectValues& e) { e.PicPosterize = 100; }, 50, 0},
      {"posterize 1.5 -> 2", [](TEffectValues& e) { e.PicPosterize = 100; }, 150, 200},
      {"posterize 2.5 -> 2", [](TEffectValues& e) { e.PicPosterize = 100; }, 250, 200},
      {"posterize above 255 clamps", [](TEffectValues& e) { e.PicPosterize = 100; }, 255, 255},
      {"solarize bright", [](TEffectValues& e) { e.PicSolorize = 100; }, 200, 55},
      {"solarize dark untouched", [](TEffectValues& e) { e.PicSolorize = 100; }, 100, 100},
      {"brightness clamps", [](TEffectValues& e) { e.PicBrightness = 255; }, 10, 255},
      {"negative brightness clamps", [](TEffectValues& e) { e.PicBrightness = -255; }, 200, 0},
      {"invert", [](TEffectValues& e) { e.PicInvert = true; }, 200, 55},
      {"huge contrast does not wrap", [](TEffectValues& e) { e.PicContrast = 2000000000; }, 255, 255},
      {"huge saturation does not wrap", [](TEffectValues& e) { e.PicSaturation = 2000000000; }, 10, 10},
      {"contrast after posterize", [](TEffectValues& e) { e.PicPosterize = 100; e.PicContrast = 100; }, 150, 228},
  };
  // Every row shares one assertion, so the streamed case name shows which row failed.
  for (const Case& c : cases) EXPECT_EQ(RunGrey(c.in, c.set), c.out) << c.what;
}

TEST(EffectPixels, SaturationAndGreyScale) {
  // The source channels are 200, 100 and 0; full saturation is expected to push red to 255 and
  // leave green and blue as they are.
  const QImage px = Solid(1, 1, qRgb(200, 100, 0));
  TEffectValues e;
  QImage out;
  e.PicSaturation = 255;
  ApplyEffectPixels(px, nullptr, e, out);
  EXPECT_EQ(out.pixel(0, 0), qRgb(255, 100, 0));
  // e is reused, so saturation 255 is still set while grey scale is on.
  e.PicGrayScale = true;  // grey scale wins over saturation
  ApplyEffectPixels(px, nullptr, e, out);
  EXPECT_EQ(out.pixel(0, 0), qRgb(119, 119, 119));
  // Output keeps the source size and pixel format.
  ApplyEffectPixels(Solid(7, 3, qRgb(1, 2, 3)), nullptr, TEffectValues(), out);
  EXPECT_EQ(out.size(), QSize(7, 3));
  EXPECT_EQ(out.format(), QImage::Format_RGB32);
  EXPECT_EQ(out.pixel(6, 2), qRgb(1, 2, 3));
}

TEST(EffectNoise, DrawsAreShiftedAndClamped) {
  {
    // Colour noise 3: draws 0, 1, 2 for red, green, blue give 0, 0, 1.
    ScriptedRandom r({0, 1, 2});
    const QImage n = MakeColorNoise(1, 1, 3);
    EXPECT_EQ(n.pixel(0, 0), qRgb(0, 0, 1));
  }
  {
    ScriptedRandom r({2});
    const QImage n = MakeMonoNoise(2, 1, 5);  // 2 - 2 = 0, then 0 - 2 clamps to 0
    EXPECT_EQ(n.pixel(0, 0), qRgb(0, 0, 0));
    // r2 replaces r's generator while both are alive. Draw 4 minus half of 5 (2) gives 2 on each
    // channel. Both destructors reset to nullptr, so the order in which they end does not matter.
    ScriptedRandom r2({4});
    EXPECT_EQ(MakeMonoNoise(1, 1, 5).pixel(0, 0), qRgb(2, 2, 2));
  }
  // With the real generator: noise 1 and 2 never add, colour noise 3 adds 0 or 1.
  for (int n : {1, 2}) {
    const QImage img = MakeColorNoise(16, 16, n);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(img.pixel(x, y), qRgb(0, 0, 0)) << n;
  }
  // Every channel of every pixel is checked, so one draw above 1 anywhere fails the test.
  const QImage three = MakeColorNoise(32, 32, 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb c = three.pixel(x, y);
      ASSERT_LE(qRed(c), 1);
      ASSERT_LE(qGreen(c), 1);
      ASSERT_LE(qBlue(c), 1);
    }
  // The pattern is added per channel.
  TEffectValues e;
  QImage out;
  const QImage noise = Solid(1, 1, qRgb(1, 2, 3));
  // Per channel this gives 10+1, 10+2 and 254+3 = 257, which clamps to 255.
  ApplyEffectPixels(Solid(1, 1, qRgb(10, 10, 254)), &noise, e, out);
  EXPECT_EQ(out.pixel(0, 0), qRgb(11, 12, 255));
}

TEST(EffectFilters, EmbossUsesRowBelowThenEmbossedRowAbove) {
  // One column: row 0 against the original row 1, row 1 against embossed row 0.
  QImage img(1, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(100, 100, 100));
  img.setPixel(0, 1, qRgb(55, 55, 55));
  EmbossFilter(img);
  EXPECT_EQ(qRed(img.pixel(0, 0)), 150);
  EXPECT_EQ(qRed(img.pixel(0, 1)), 80);
  // Four columns: x 0 looks three to the right, the last three straight down.
  QImage w = Solid(4, 2, qRgb(100, 100, 100));
  for (int x = 0; x < 3; ++x) w.setPixel(x, 1, qRgb(0, 0, 0));
  w.setPixel(3, 1, qRgb(255, 255, 255));
  EmbossFilter(w);
  // Row 1 is black under x 0..2 and white under x 3. x 0 reads the white (3,1) and x 3 reads the
  // white pixel below it, so both give 50. x 1 and x 2 read black and give 177.
  const int expect[4] = {50, 177, 177, 50};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(qRed(w.pixel(x, 0)), expect[x]) << x;
  // A single row stays as it is.
  QImage one = Solid(5, 1, qRgb(9, 9, 9));
  EmbossFilter(one);
  // With no row below there is nothing to compare, so the pixels keep their colour.
  EXPECT_EQ(one.pixel(4, 0), qRgb(9, 9, 9));
}

TEST(EffectFilters, MosaicAntiAliasSplitBlurResampleTrace) {
  // Mosaic 2 on 3 x 3: the blocks take their top-left colour, the last block is smaller.
  QImage m(3, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) m.setPixel(x, y, qRgb(x * 10 + y, 0, 0));
  MosaicFilter(m, 2);
  // (1,1) lies in the block from (0,0), red 0. (2,1) lies in the one-column block from (2,0), red
  // 20. (2,2) is the single-pixel block from (2,2), red 22. (0,2) lies in the block from (0,2),
  // red 2.
  EXPECT_EQ(qRed(m.pixel(1, 1)), 0);
  EXPECT_EQ(qRed(m.pixel(2, 1)), 20);
  EXPECT_EQ(qRed(m.pixel(2, 2)), 22);
  EXPECT_EQ(qRed(m.pixel(0, 2)), 2);

  // Anti-alias: the inner pixel becomes the mean of its four neighbours.
  QImage a = Solid(3, 3, qRgb(0, 0, 0));
  a.setPixel(1, 0, qRgb(100, 100, 100));
  a.setPixel(0, 1, qRgb(40, 40, 40));
  a.setPixel(1, 1, qRgb(250, 250, 250));
  AntiAliasFilter(a, 1);
  // The neighbours of (1,1) are 100 above, 40 left, 0 right and 0 below: 140 / 4 = 35. The
  // centre's own 250 does not count.
  EXPECT_EQ(qRed(a.pixel(1, 1)), 35);
  EXPECT_EQ(qRed(a.pixel(0, 1)), 40);  // border untouched

  // Split blur keeps every read inside the picture, even with a large amount.
  QImage s = Solid(5, 4, qRgb(80, 80, 80));
  // On a flat 80 grey any mix of pixels inside the picture is still 80, so only a read outside it
  // could change the corners checked.
  SplitBlurFilter(s, 255);
  EXPECT_EQ(s.pixel(0, 0), qRgb(80, 80, 80));
  GaussianBlurFilter(s, 50);
  EXPECT_EQ(s.pixel(4, 3), qRgb(80, 80, 80));

  // Resampling halfway between two pixels.
  QImage r(2, 1, QImage::Format_RGB32);
  r.setPixel(0, 0, qRgb(0, 0, 0));
  r.setPixel(1, 0, qRgb(200, 100, 50));
  const QImage rs = ResampleBitmap(r, 2, 1);
  EXPECT_EQ(rs.pixel(0, 0), qRgb(0, 0, 0));
  // This is the mean of black and (200,100,50) on each channel: 100, 50, 25.
  EXPECT_EQ(rs.pixel(1, 0), qRgb(100, 50, 25));

  // Trace, one pass: only the first edge pixel of row 0 turns black.
  QImage t = Solid(4, 2, qRgb(255, 255, 255));
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) t.setPixel(x, y, qRgb(0, 0, 255));
  // The colour boundary lies between x 1 and x 2. After one pass only (1,0) turns black; the same
  // pixel in row 1 and the blue side stay untouched.
  TraceFilter(t, 1);
  EXPECT_EQ(t.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(t.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(t.pixel(2, 0), qRgb(0, 0, 255));
}

TEST(OrImage, SetterClampsAndExclusions) {
  TOrImage img;
  // The 200×150 picture sets the limits of the size-bound setters; for example, mosaic is capped
  // at the width 200.
  img.SetPictureOriginal(Solid(200, 150, qRgb(10, 20, 30)));
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<int()> get;
    int expect;
  };
  // Each case sets and then reads one value, in order, on the same img. Exclusions may zero values
  // set by earlier cases, but each read checks only the value just set. Note that contrast has no
  // upper cap and lightness has no lower cap.
  const Case cases[] = {
      {"brightness 300", [&] { img.SetPicBrightness(300); }, [&] { return img.PicBrightness(); }, 255},
      {"brightness -300", [&] { img.SetPicBrightness(-300); }, [&] { return img.PicBrightness(); }, -255},
      {"split light 11", [&] { img.SetPicSplitlight(11); }, [&] { return img.PicSplitlight(); }, 10},
      {"gaussian 60", [&] { img.SetPicGaussianBlur(60); }, [&] { return img.PicGaussianBlur(); }, 50},
      {"contrast 1000", [&] { img.SetPicContrast(1000); }, [&] { return img.PicContrast(); }, 1000},
      {"contrast -1000", [&] { img.SetPicContrast(-1000); }, [&] { return img.PicContrast(); }, -255},
      {"lightness 999", [&] { img.SetPicLightness(999); }, [&] { return img.PicLightness(); }, 255},
      {"lightness -999", [&] { img.SetPicLightness(-999); }, [&] { return img.PicLightness(); }, -999},
      {"solarize 300", [&] { img.SetPicSolorize(300); }, [&] { return img.PicSolorize(); }, 255},
      {"posterize -5", [&] { img.SetPicPosterize(-5); }, [&] { return img.PicPosterize(); }, 0},
      {"mosaic beyond picture", [&] { img.SetPicMosaic(1000); }, [&] { return img.PicMosaic(); }, 200},
      {"mosaic negative", [&] { img.SetPicMosaic(-3); }, [&] { return img.PicMosaic(); }, 0},
      {"tile 100 on 200 x 150", [&] { img.SetPicTile(100); }, [&] { return img.PicTile(); }, 20},
      {"tile 0", [&] { img.SetPicTile(-4); }, [&] { return img.PicTile(); }, 0},
      {"trace 12", [&] { img.SetPicTrace(12); }, [&] { return img.PicTrace(); }, 10},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(c.get(), c.expect) << c.what;
  }

  // Posterize and solarize exclude each other: setting solarize zeroes posterize, and setting
  // posterize again zeroes solarize.
  img.SetPicPosterize(4);
  img.SetPicSolorize(9);
  EXPECT_EQ(img.PicPosterize(), 0);
  img.SetPicPosterize(4);
  EXPECT_EQ(img.PicSolorize(), 0);

  // A nonzero colour noise amount draws a pattern at once; colour noise and mono noise clear each
  // other.
  img.SetPicColorNoise(5);
  EXPECT_FALSE(img.NoisePattern().isNull());
  img.SetPicMonoNoise(5);
  EXPECT_EQ(img.PicColorNoise(), 0);
  img.SetPicColorNoise(5);
  EXPECT_EQ(img.PicMonoNoise(), 0);
  // Mono noise is already 0 here, so colour noise 0 leaves no noise at all and the pattern is
  // dropped.
  img.SetPicColorNoise(0);
  EXPECT_TRUE(img.NoisePattern().isNull());

  img.SetPicMosaic(3);
  img.SetPicSplitBlur(2);
  img.SetPicAntiAlias(1);
  img.SetPicTrace(1);
  img.SetPicTile(2);
  // Emboss clears mosaic, split blur, Gaussian blur, anti-alias, trace and tile. The filter cache
  // stays because emboss is itself a filter.
  img.SetPicEmboss(true);
  EXPECT_TRUE(img.PicEmboss());
  EXPECT_EQ(img.PicMosaic() + img.PicSplitBlur() + img.PicGaussianBlur() + img.PicAntiAlias() +
                img.PicTrace() + img.PicTile(),
            0);
  EXPECT_FALSE(img.FilterCache().isNull());
  // Turning Gaussian blur on clears emboss; turning it off again leaves no filter, so the cache is
  // emptied.
  img.SetPicGaussianBlur(1);
  EXPECT_FALSE(img.PicEmboss());
  img.SetPicGaussianBlur(0);
  EXPECT_TRUE(img.FilterCache().isNull());
}

TEST(OrImage, TileCacheRepeatsTenByTenTiles) {
  TOrImage img;
  QImage src(200, 150, QImage::Format_RGB32);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) src.setPixel(x, y, qRgb(x, y, (x * y) & 255));
  img.SetPictureOriginal(src);
  img.SetPicTile(100);
  const QImage& c = img.FilterCache();
  ASSERT_EQ(c.size(), QSize(200, 150));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(c.pixel(x, y), c.pixel(x + 10, y));
      // (x+190, y+140) falls in the bottom-right tile of the 200×150 image, which must repeat the
      // first tile.
      ASSERT_EQ(c.pixel(x, y), c.pixel(x + 190, y + 140));
    }
  // 195−190 and 145−140 give offset (5,5) inside the last tile, so Picture() must match the cache
  // there.
  EXPECT_EQ(img.Picture().pixel(195, 145), c.pixel(5, 5));
}

TEST(OrImage, PictureEffectsFlowAndReset) {
  TOrImage img;
  // With no picture, the control keeps a 105×105 default size.
  EXPECT_EQ(img.size(), QSize(105, 105));
  img.SetPicBrightness(50);  // no picture yet: only stored
  EXPECT_TRUE(img.Picture().isNull());
  img.SetPictureOriginal(Solid(4, 3, qRgb(10, 20, 30)));
  // The brightness 50 stored earlier adds to each channel: 10+50, 20+50, 30+50.
  EXPECT_EQ(img.Picture().pixel(3, 2), qRgb(60, 70, 80));  // kept values apply to a new picture
  img.SetPicInvert(true);
  // Invert works on the brightened colour, giving 255−60, 255−70 and 255−80; the original stays
  // unchanged.
  EXPECT_EQ(img.Picture().pixel(0, 0), qRgb(195, 185, 175));
  EXPECT_EQ(img.PictureOriginal().pixel(0, 0), qRgb(10, 20, 30));

  img.PictureEffects = "mine";
  img.SetStretch(true);
  // ResetEffects zeroes the effect values and redraws from the original, but leaves PictureEffects
  // and Stretch as they were.
  img.ResetEffects();
  EXPECT_EQ(img.PicBrightness(), 0);
  EXPECT_FALSE(img.PicInvert());
  EXPECT_EQ(img.Picture().pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(img.PictureEffects, "mine");
  EXPECT_TRUE(img.Stretch());

  // A new picture draws a new noise pattern at its own size.
  img.SetPicMonoNoise(50);
  img.SetPictureOriginal(Solid(9, 2, qRgb(0, 0, 0)));
  // The mono noise amount survives the new picture, and the pattern is redrawn at 9×2.
  EXPECT_EQ(img.NoisePattern().size(), QSize(9, 2));

  // An ARGB source is taken as 24-bit.
  QImage argb(2, 2, QImage::Format_ARGB32);
  argb.fill(qRgba(5, 6, 7, 255));
  img.ResetEffects();
  img.SetPictureOriginal(argb);
  EXPECT_EQ(img.PictureOriginal().format(), QImage::Format_RGB32);
  // An empty image clears the displayed picture.
  img.SetPictureOriginal(QImage());
  EXPECT_TRUE(img.Picture().isNull());
}

TEST(OrImage, JpegBecomesBitmapOfSameSize) {
  mqtest::TempFolder dir;
  const QString file = dir.path() + "/p.jpg";
  // Writes a 13×7 solid JPEG with the external convert tool; a nonzero exit fails the test before
  // anything is loaded.
  ASSERT_EQ(mqtest::Run("/usr/bin/convert", {"-size", "13x7", "xc:#c08040", file}).exitCode, 0);
  QString err;
  auto g = PictureRegistry::Instance().Load(file, &err);
  ASSERT_TRUE(g) << err.toStdString();
  TOrImage img;
  img.SetPictureOriginal(g.get());
  EXPECT_EQ(img.PictureOriginal().size(), QSize(13, 7));
  EXPECT_EQ(img.PictureOriginal().format(), QImage::Format_RGB32);
  EXPECT_EQ(img.Picture().size(), QSize(13, 7));
  // JPEG compression may shift the colour, so red 0xc0 is checked within 6.
  EXPECT_NEAR(qRed(img.Picture().pixel(6, 3)), 0xc0, 6);
}

TEST(OrImage, LayoutAndMouse) {
  TOrImage img;
  img.SetPictureOriginal(Solid(40, 20, qRgb(255, 0, 0)));
  img.resize(100, 60);
  // Without centring or stretching, the picture sits at the top left at its own 40×20 size.
  EXPECT_EQ(img.DestRect(), QRect(0, 0, 40, 20));
  img.SetCenter(true);
  // Centring in a 100×60 control gives (100−40)/2 = 30 and (60−20)/2 = 20.
  EXPECT_EQ(img.DestRect(), QRect(30, 20, 40, 20));
  img.SetStretch(true);
  EXPECT_EQ(img.DestRect(), QRect(0, 0, 100, 60));
  EXPECT_EQ(img.Render().pixel(99, 59), qRgb(255, 0, 0));
  img.SetStretch(false);
  img.SetAutoSize(true);
  // AutoSize resizes the control to the picture, 40×20, replacing the earlier 100×60.
  EXPECT_EQ(img.size(), QSize(40, 20));

  int enters = 0, exits = 0;
  img.OnMouseEnter = [&] { ++enters; };
  img.OnMouseExit = [&] { ++exits; };
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&img, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&img, &leave);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
}

// An emptied picture leaves the control showing its parent's background, not
// the pixels of the picture it held (the thumbnail preview after a run).
TEST(OrImage, EmptiedStretchedPictureIsNotLeftOnScreen) {
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, Qt::white);
  window.setPalette(pal);
  window.resize(120, 80);
  // The control is a child of window, which owns it.
  auto* img = new TOrImage(&window);
  img->setGeometry(10, 10, 100, 60);
  // Stretched and centred over 100×60 at (10,10), the picture covers window point (60,40), the
  // spot grabbed below.
  img->SetStretch(true);
  img->SetCenter(true);
  img->SetPicture(Solid(20, 20, qRgb(255, 0, 0)));
  window.show();
  // Waits up to 100 rounds of 20 ms for the window to be exposed, since a grab before that would
  // not show its content.
  for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const auto shown = [&] {
    window.repaint();
    QCoreApplication::processEvents();
    // Repaints, flushes events and grabs the window from the screen, so the check sees what was
    // actually drawn rather than the control's own state.
    return window.screen()->grabWindow(window.winId()).toImage().pixel(60, 40);
  };
  EXPECT_EQ(shown(), qRgb(255, 0, 0));
  img->SetPicture(QImage());
  // White is the window's palette background, so nothing of the old red picture was painted.
  EXPECT_EQ(shown(), qRgb(255, 255, 255));
}
