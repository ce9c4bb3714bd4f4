// The effect pipeline against its first, plain form (the reference in
// reference/): every effect value and every filter on random pictures of odd
// sizes must give the same pixels.
#include "imagetools/OrImage.h"
#include "tests/imagetools/reference/EffectsReference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace mq;

namespace {

// Builds a Format_RGB32 picture that depends only on the seed, so every case repeats exactly. Even
// seeds give smooth rows where neighbours differ little; odd seeds give three independent random
// channels per pixel.
QImage RandomPicture(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  // Half the pictures smooth (long runs of near colours), half pure noise.
  const bool smooth = seed % 2 == 0;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Each channel is masked into 0..255. Green adds 0..8 of noise, so runs are close in colour
      // but not equal.
      if (smooth) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + int(gen() % 9)) & 255, (x * y / 3) & 255);
      else row[x] = qRgb(int(gen() % 256), int(gen() % 256), int(gen() % 256));
    }
  }
  return img;
}

// Where two pictures first differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b) {
  // Alpha is forced to 0xFF on both sides, so only colour is compared. An empty string means no
  // difference, which the tests assert.
  if (a.size() != b.size()) return "sizes differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
               " vs " + std::to_string(b.pixel(x, y));
  return "";
}

// The sizes cover a single pixel, thin strips in both directions, odd sizes, and one picture above
// 10000 pixels.
const QSize kSizes[] = {{1, 1}, {2, 7}, {7, 2}, {3, 3}, {6, 6}, {13, 9}, {37, 23}, {64, 7}, {5, 70}, {301, 257}};

// Each effect takes part on its own bit of one random word, so any subset can meet. Values mix
// range edges, extremes far past them such as 2000000000, and one random value inside a span.
TEffectValues RandomValues(std::mt19937& gen) {
  auto pick = [&](std::initializer_list<int> choices) {
    // Takes the element at index gen() modulo the list size.
    return *(choices.begin() + gen() % choices.size());
  };
  // Both ends are inclusive: span(0, 10) yields 0 through 10.
  auto span = [&](int lo, int hi) { return lo + int(gen() % uint32_t(hi - lo + 1)); };
  TEffectValues e;
  const int on = int(gen());  // which effects take part
  if (on & 1) e.PicBrightness = span(-255, 255);
  if (on & 2) e.PicContrast = pick({-255, -1, 1, 100, 2550, 2000000000, span(-255, 2550)});
  if (on & 4) e.PicGrayScale = true;
  if (on & 8) e.PicLightness = pick({-2550, -1, 1, 100, 255, span(-2550, 255)});
  if (on & 16) e.PicDarkness = pick({-2550, -1, 1, 100, 255, span(-2550, 255)});
  if (on & 32) e.PicSaturation = pick({-255, -1, 1, 255, 2550, 2000000000, span(-255, 2550)});
  if (on & 64) e.PicSplitlight = span(0, 10);
  if (on & 128) e.PicInvert = true;
  // Posterize and Solorize are never both set: Solorize is tried only when bit 256 is clear.
  if (on & 256) e.PicPosterize = pick({1, 2, 3, 50, 100, 255, 500, span(0, 500)});
  else if (on & 512) e.PicSolorize = pick({1, 128, 255, span(0, 255)});
  return e;
}

}  // namespace

TEST(FastEffectPixels, EqualToReferenceForRandomValuesAndPictures) {
  std::mt19937 gen(20261215);
  int cases = 0;
  for (const QSize& size : kSizes) {
    // The seed comes from the size, so each size gets its own picture. For 13x9 it is 13*131+9 =
    // 1712, an even seed, so that picture is smooth.
    const QImage pic = RandomPicture(size.width(), size.height(), uint32_t(size.width() * 131 + size.height()));
    // Noise patterns of every shape the builders make: none, colour, mono.
    const QImage noises[] = {QImage(), RandomPicture(size.width(), size.height(), 7),
                             MakeMonoNoise(size.width(), size.height(), 300)};
    // Of kSizes, only 301x257 exceeds 10000 pixels, so it runs 12 rounds instead of 60.
    const int rounds = size.width() * size.height() > 10000 ? 12 : 60;
    for (int i = 0; i < rounds; ++i, ++cases) {
      const TEffectValues e = RandomValues(gen);
      // i % 3 cycles through no noise, colour noise and mono noise. The null image is passed as
      // nullptr to both implementations.
      const QImage& noise = noises[i % 3];
      QImage ours, ref;
      ApplyEffectPixels(pic, noise.isNull() ? nullptr : &noise, e, ours);
      mqref::ApplyEffectPixels(pic, noise.isNull() ? nullptr : &noise, e, ref);
      const std::string diff = FirstDifference(ours, ref);
      // The first mismatch stops the test. The message names the size, the round and the first
      // differing pixel.
      ASSERT_TRUE(diff.empty()) << size.width() << "x" << size.height() << " round " << i << ": " << diff;
    }
  }
  // Guards against the loops silently running zero cases.
  EXPECT_GT(cases, 0);
}

TEST(FastEffectPixels, ShownPictureSharingTheSourceIsNotWrittenThrough) {
  const QImage pic = RandomPicture(40, 30, 3);
  const QImage keep = pic.copy();
  // The check below proves the result is written without changing pic through the shared pixels.
  QImage dest = pic;  // shares the source's pixels, as the control's shown picture does at first
  TEffectValues e;
  e.PicInvert = true;
  ApplyEffectPixels(pic, nullptr, e, dest);
  EXPECT_EQ(pic, keep);
  // Invert maps each channel c to 255 - c; red is checked at the first pixel.
  EXPECT_EQ(qRed(dest.pixel(0, 0)), 255 - qRed(pic.pixel(0, 0)));
}

// Every filter runs with each of its values on both implementations, starting from identical
// copies of the same picture.
TEST(FastEffectFilters, EqualToReferenceOnRandomPictures) {
  struct Filter {
    const char* name;
    std::function<void(QImage&, int)> ours, ref;
    std::vector<int> values;
  };
  const Filter filters[] = {
      {"emboss", [](QImage& i, int) { EmbossFilter(i); }, [](QImage& i, int) { mqref::EmbossFilter(i); }, {1}},
      {"mosaic", MosaicFilter, mqref::MosaicFilter, {1, 2, 3, 7, 64, 1000}},
      {"split blur", SplitBlurFilter, mqref::SplitBlurFilter, {1, 2, 3, 5, 31, 255}},
      {"gaussian blur", GaussianBlurFilter, mqref::GaussianBlurFilter, {0, 1, 7, 50}},
      {"anti-alias", AntiAliasFilter, mqref::AntiAliasFilter, {1, 2, 9}},
      {"trace", TraceFilter, mqref::TraceFilter, {1, 2, 3, 10}},
      {"tile",
       [](QImage& i, int v) {
         // TileFilter reads from a separate source. A copy taken before filtering keeps source and
         // destination apart.
         const QImage src = i.copy();
         TileFilter(i, src, v);
       },
       [](QImage& i, int v) {
         const QImage src = i.copy();
         mqref::TileFilter(i, src, v);
       },
       {1, 3, 20, 100}},
  };
  for (const QSize& size : kSizes) {
    for (uint32_t seed : {1u, 2u}) {
      const QImage pic = RandomPicture(size.width(), size.height(), seed * 977 + uint32_t(size.width()));
      for (const Filter& f : filters) {
        for (int v : f.values) {
          // copy() gives each side its own pixels, so one implementation's writes cannot reach the
          // other's input.
          QImage ours = pic.copy(), ref = pic.copy();
          f.ours(ours, v);
          f.ref(ref, v);
          const std::string diff = FirstDifference(ours, ref);
          ASSERT_TRUE(diff.empty()) << f.name << " " << v << " on " << size.width() << "x" << size.height()
                                    << " seed " << seed << ": " << diff;
        }
      }
    }
  }
}

TEST(FastEffectFilters, TraceOfOneOddPixelEqualsReference) {
  // A flat picture with one pixel of another colour: at some places only the
  // backward sweep sees an edge, or the first edge is the only one.
  for (const QSize& size : {QSize(9, 7), QSize(3, 3), QSize(2, 5), QSize(6, 1)}) {
    // Places the odd pixel at every position in turn, in row-major order. For example, at = 10 on
    // 9x7 puts it at x = 1, y = 1.
    for (int at = 0; at < size.width() * size.height(); ++at) {
      QImage pic(size, QImage::Format_RGB32);
      pic.fill(qRgb(200, 30, 90));
      pic.setPixel(at % size.width(), at / size.width(), qRgb(10, 250, 10));
      for (int passes : {1, 2, 3}) {
        QImage ours = pic.copy(), ref = pic.copy();
        TraceFilter(ours, passes);
        mqref::TraceFilter(ref, passes);
        ASSERT_TRUE(FirstDifference(ours, ref).empty()) << size.width() << "x" << size.height() << " at " << at
                                                        << " passes " << passes;
      }
    }
  }
}

TEST(FastEffectFilters, TileKeepsTheReferenceTileCount) {
  for (const QSize& size : kSizes) {
    const QImage pic = RandomPicture(size.width(), size.height(), 5);
    for (int v : {1, 10, 20, 100}) {
      QImage a = pic.copy(), b = pic.copy();
      // Compares the integers the two TileFilter calls return, not only their pixels.
      EXPECT_EQ(TileFilter(a, pic, v), mqref::TileFilter(b, pic, v)) << v;
    }
  }
}

// For each in-place filter, filtering an implicitly shared copy must change only that copy.
TEST(FastEffectFilters, AFilteredCopyLeavesTheBitmapItSharesWith) {
  const std::function<void(QImage&)> filters[] = {
      [](QImage& i) { EmbossFilter(i); },         [](QImage& i) { MosaicFilter(i, 3); },
      [](QImage& i) { SplitBlurFilter(i, 2); },   [](QImage& i) { GaussianBlurFilter(i, 2); },
      [](QImage& i) { AntiAliasFilter(i, 2); },   [](QImage& i) { TraceFilter(i, 2); },
  };
  const QImage keep = RandomPicture(301, 257, 11);
  for (const auto& f : filters) {
    const QImage original = keep.copy();
    QImage shared = original;  // shares the pixels until written
    f(shared);
    EXPECT_EQ(original, keep);
    // Proves the filter changed something, so the unchanged original above is a real test and not
    // true by default.
    EXPECT_NE(shared, keep);
  }
}
