// Speed of the effect pipeline on a 12-megapixel picture, each figure also
// as a ratio to a memcpy of the picture measured in the same run (absolute
// times move with the machine; the ratios much less).
//
// MQ_BENCH_WIDTH, MQ_BENCH_HEIGHT: picture size (default 4000 x 3000).
// MQ_BENCH_REFERENCE=1: also time the first, plain pixel code (the tests'
// reference) on the same work, for the before/after figures; its Gaussian
// blur takes many seconds.
// MQ_BENCH_REPEAT: runs of each case, the median is reported (default 5).
// MQ_BENCH_ONLY: run only the cases whose name holds this text.
#include "bench/BenchSupport.h"
#include "imagetools/OrImage.h"
#include "tests/imagetools/reference/EffectsReference.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace mq;

namespace {

using mqbench::EnvInt;

QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 gen(1);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = qRgb((x / 8 + int(gen() % 16)) & 255, (y / 6 + int(gen() % 16)) & 255, ((x + y) / 16) & 255);
  }
  return img;
}

double Seconds(const std::function<void()>& fn, int repeat) {
  std::vector<double> runs;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int W = EnvInt("MQ_BENCH_WIDTH", 4000, 1, 20000), H = EnvInt("MQ_BENCH_HEIGHT", 3000, 1, 20000);
  const int repeat = EnvInt("MQ_BENCH_REPEAT", 5, 1, 100);
  const bool withReference = EnvInt("MQ_BENCH_REFERENCE", 0, 0, 1) != 0;
  const QImage pic = Picture(W, H);
  QImage copy = pic.copy();
  const double memcpySec = Seconds(
      [&] {
        std::memcpy(copy.bits(), pic.constBits(), size_t(pic.sizeInBytes()));
        asm volatile("" ::: "memory");
      },
      31);
  const QImage noise = MakeColorNoise(W, H, 50);

  TEffectValues brightness;
  brightness.PicBrightness = 10;
  TEffectValues every;  // every effect of the pixel chain at once
  every.PicBrightness = 10;
  every.PicContrast = 50;
  every.PicLightness = 30;
  every.PicDarkness = 20;
  every.PicSaturation = 40;
  every.PicSplitlight = 2;
  every.PicInvert = true;
  every.PicSolorize = 100;
  TEffectValues everyGrey = every;  // grey scale in place of saturation, posterize in place of solarize
  everyGrey.PicGrayScale = true;
  everyGrey.PicSolorize = 0;
  everyGrey.PicPosterize = 30;

  struct Case {
    std::string name;
    std::function<void()> ours, reference;
    int repeat;
  };
  QImage dest;
  auto pixels = [&](const TEffectValues& e, const QImage* n, bool ref) {
    return [&, e, n, ref] {
      if (ref) mqref::ApplyEffectPixels(pic, n, e, dest);
      else ApplyEffectPixels(pic, n, e, dest);
    };
  };
  auto filter = [&](auto fast, auto slow, int value, bool ref) {
    return [&, fast, slow, value, ref] {
      QImage c = pic.copy();
      if (ref) slow(c, value);
      else fast(c, value);
    };
  };
  auto bothFilter = [&](const char* name, auto fast, auto slow, int value, int rep) {
    return Case{name, filter(fast, slow, value, false), filter(fast, slow, value, true), rep};
  };
  const std::vector<Case> cases = {
      {"brightness step", pixels(brightness, nullptr, false), pixels(brightness, nullptr, true), repeat},
      {"every effect (saturation, solarize)", pixels(every, &noise, false), pixels(every, &noise, true), repeat},
      {"every effect (grey, posterize)", pixels(everyGrey, &noise, false), pixels(everyGrey, &noise, true),
       repeat},
      bothFilter("gaussian blur 50", GaussianBlurFilter, mqref::GaussianBlurFilter, 50, std::max(1, repeat / 2)),
      bothFilter("split blur 20", SplitBlurFilter, mqref::SplitBlurFilter, 20, repeat),
      bothFilter("anti-alias 10", AntiAliasFilter, mqref::AntiAliasFilter, 10, std::max(1, repeat / 2)),
      bothFilter("trace 10", TraceFilter, mqref::TraceFilter, 10, std::max(1, repeat / 2)),
      bothFilter("mosaic 10", MosaicFilter, mqref::MosaicFilter, 10, repeat),
      {"emboss", [&] { QImage c = pic.copy(); EmbossFilter(c); },
       [&] { QImage c = pic.copy(); mqref::EmbossFilter(c); }, repeat},
      {"tile 10", [&] { QImage c = pic.copy(); TileFilter(c, pic, 10); },
       [&] { QImage c = pic.copy(); mqref::TileFilter(c, pic, 10); }, repeat},
  };
  std::printf("%d x %d picture, memcpy of the picture %.3f ms\n", W, H, memcpySec * 1e3);
  std::printf("%-38s %10s %10s", "case", "ms", "x memcpy");
  if (withReference) std::printf(" %12s %10s %8s", "first ms", "x memcpy", "speed-up");
  std::printf("\n");
  const char* only = std::getenv("MQ_BENCH_ONLY");
  for (const Case& c : cases) {
    if (only && *only && c.name.find(only) == std::string::npos) continue;
    const double ours = Seconds(c.ours, c.repeat);
    std::printf("%-38s %10.2f %10.2f", c.name.c_str(), ours * 1e3, ours / memcpySec);
    if (withReference) {
      const double ref = Seconds(c.reference, std::max(1, std::min(c.repeat, 3)));
      std::printf(" %12.2f %10.2f %8.1f", ref * 1e3, ref / memcpySec, ref / ours);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
