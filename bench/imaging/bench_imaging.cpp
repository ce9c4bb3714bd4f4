// Decode and encode speed of our codecs against ImageMagick's convert
// decoding the same file to PPM in the same run. Each decode benchmark
// reports "x_convert": how many times faster than convert it is.
// Picture size: MQ_BENCH_SIZE (default 4096, square).
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Reads the picture side from MQ_BENCH_SIZE; an unset, non-numeric, zero or negative value gives
// 4096, since atoi yields 0 for text it cannot parse.
int Size() {
  const char* s = std::getenv("MQ_BENCH_SIZE");
  const int n = s ? std::atoi(s) : 4096;
  return n > 0 ? n : 4096;
}

// Builds one square RGB32 test picture, either noisy or smooth, starting from the same fixed
// generator seed each time, so every call with the same flag gives the same pixels.
QImage Picture(bool noise) {
  const int n = Size();
  QImage img(n, n, QImage::Format_RGB32);
  quint32 x = 2463534242u;
  for (int y = 0; y < n; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int i = 0; i < n; ++i) {
      if (noise) {
        // One xorshift step per pixel; its low three bytes become red, green and blue.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        px[i] = qRgb(x & 255, (x >> 8) & 255, (x >> 16) & 255);
      } else {
        // Smooth: wide bands of equal colour, as photographs of flat areas and drawings have.
        px[i] = qRgb((i / 64) & 255, (y / 64) & 255, ((i + y) / 128) & 255);
      }
    }
  }
  return img;
}

// kTgaRaw and kTgaRle share the "tga" extension in kExt, so kExt must stay in the same order as
// this enum.
enum Codec { kTgaRaw, kTgaRle, kPcx, kJpeg };
const char* kExt[] = {"tga", "tga", "pcx", "jpg"};

QByteArray Encode(Codec c, const QImage& img) {
  QByteArray out;
  if (c == kPcx) {
    mq::SavePcxData(img, mq::kPcxRgb24, out);
  } else if (c == kJpeg) {
    mq::EncodeJpeg(img, 90, out, nullptr);
  } else {
    // Both Targa codecs go through TTarga; they differ only in ImageKind, which is 5 for kTgaRle
    // and 2 for kTgaRaw.
    mq::TTarga t;
    t.SetImageBitmap(img);
    t.PixelKind = 2;
    t.ImageKind = c == kTgaRle ? 5 : 2;
    t.SaveToData(out, nullptr);
  }
  return out;
}

QImage Decode(Codec c, const QByteArray& data) {
  QImage img;
  if (c == kPcx) {
    mq::LoadPcxData(data, img);
  } else if (c == kJpeg) {
    mq::DecodeJpeg(data, img, nullptr);
  } else {
    mq::TTarga t;
    t.LoadFromData(data, nullptr);
    img = t.ToImage();
  }
  return img;
}

struct Sample {
  QImage picture;
  QByteArray file;
  QString path;
  double convertSeconds = -1;
};

QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

// Builds each codec and noise pair once and caches it, keyed as codec * 2 + noise (kPcx with noise
// is 2 * 2 + 1 = 5). The returned reference stays valid because std::map never moves its nodes.
Sample& Get(Codec c, bool noise) {
  static std::map<int, Sample> cache;
  const int key = int(c) * 2 + (noise ? 1 : 0);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Sample s;
  // The two pictures are shared by all codecs, so every codec encodes exactly the same pixels.
  static QImage pics[2] = {QImage(), QImage()};
  if (pics[noise].isNull()) pics[noise] = Picture(noise);
  s.picture = pics[noise];
  s.file = Encode(c, s.picture);
  // The key is part of the file name, so the raw and run-length Targa files (p0.tga, p2.tga) do
  // not overwrite each other.
  s.path = Dir().path() + QStringLiteral("/p%1.%2").arg(key).arg(kExt[c]);
  QFile f(s.path);
  if (f.open(QIODevice::WriteOnly)) f.write(s.file);
  return cache.emplace(key, s).first->second;
}

// The best of three runs of convert decoding the file to PPM.
double ConvertSeconds(Sample& s) {
  // Cached per sample, so convert runs at most three times per file however often the decode
  // benchmark repeats.
  if (s.convertSeconds >= 0) return s.convertSeconds;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/convert"), {s.path, QStringLiteral("ppm:/dev/null")});
    // A ten-minute timeout or a non-zero exit caches 0, which later makes x_convert 0 rather than
    // a ratio.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return s.convertSeconds = 0;
    best = std::min(best, t.nsecsElapsed() / 1e9);
  }
  return s.convertSeconds = best;
}

void BM_Decode(benchmark::State& state) {
  const Codec c = Codec(state.range(0));
  Sample& s = Get(c, state.range(1) != 0);
  QElapsedTimer total;
  qint64 ns = 0;
  for (auto _ : state) {
    // Restarted each iteration, so ns sums only the time spent inside iterations.
    total.start();
    // Read the file as convert has to.
    QFile f(s.path);
    f.open(QIODevice::ReadOnly);
    QImage img = Decode(c, f.readAll());
    benchmark::DoNotOptimize(img.constBits());
    ns += total.nsecsElapsed();
  }
  const double ours = ns / 1e9 / double(state.iterations());
  // For example, convert at 2 s and our decode at 0.5 s per file gives x_convert 4.
  state.counters["x_convert"] = ours > 0 ? ConvertSeconds(s) / ours : 0;
  state.counters["file_MB"] = s.file.size() / 1e6;
}

void BM_Encode(benchmark::State& state) {
  const Codec c = Codec(state.range(0));
  Sample& s = Get(c, state.range(1) != 0);
  for (auto _ : state) {
    QByteArray out = Encode(c, s.picture);
    benchmark::DoNotOptimize(out.constData());
  }
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"codec", "noise"});
  // Registers eight runs: four codecs, each with the smooth and the noisy picture.
  for (int c : {kTgaRaw, kTgaRle, kPcx, kJpeg})
    for (int n : {0, 1}) b->Args({c, n});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Decode)->Apply(Args);
BENCHMARK(BM_Encode)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
