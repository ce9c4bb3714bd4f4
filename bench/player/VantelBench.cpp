// The CD front-end player's speed: time from start-up to the first transition
// frame for a show of many slides, and slide-to-slide latency (tick to first
// frame) for a large JPEG, PNG and PCX. Each is reported with its ratio to a
// reference run in the same process: the one-slide start-up, and the plain
// decoding of the same picture file.
//
// Sizes: MQ_BENCH_SLIDES (default 500), MQ_BENCH_MEGAPIXELS (default 12).
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "imaging/Pcx_unit.h"
#include "player/vantel/uMain.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"
#include "platform/VideoPlayback.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int def) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : def;
}

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// A CD front-end folder "<name>/img" with the given slide files (all rows
// may name the same file).
QString MakeShow(const QString& name, const QStringList& files) {
  const QString root = Scratch().path() + "/" + name;
  QDir().mkpath(root + "/img");
  QString t = QString("[Header]\nNumber=%1\n[F]\n").arg(files.size());
  QString ign = "[Ignore]\n";
  for (int i = 0; i < files.size(); ++i) {
    t += QString("%1=%2\n").arg(i).arg(files[i]);
    ign += QString("%1=No\n").arg(i);
  }
  QFile f(root + "/img/Options.ini");
  f.open(QIODevice::WriteOnly);
  f.write((t + ign + "[O]\nTransition=5\n").toUtf8());
  return root;
}

// A picture with some detail, so that the codecs have real work.
QImage TestPicture(int megapixels) {
  const double scale = std::sqrt(megapixels / 12.0);
  QImage img(std::max(64, int(4000 * scale)), std::max(48, int(3000 * scale)), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  return img;
}

// The player window with its transition run in the user-interface thread and
// no waits between frames; the first frame calls firstFrame.
std::unique_ptr<mq::vantel::TfrmMain> MakePlayer(std::function<void()> firstFrame) {
  auto form = std::make_unique<mq::vantel::TfrmMain>();
  form->imgSlide->SetThreaded(false);
  mq::TRevealTiming timing;
  static uint32_t clock = 0;
  timing.tick = [] { return clock += 1000; };
  timing.sleep = [](int) {};
  timing.wait = [](int) {};
  form->imgSlide->SetTiming(timing);
  auto old = form->imgSlide->OnProgress;
  auto fired = std::make_shared<bool>(false);
  form->imgSlide->OnProgress = [old, fired, firstFrame](mq::TCustomPicReveal& s) {
    if (!*fired) {
      *fired = true;
      firstFrame();
    }
    if (old) old(s);
  };
  return form;
}

double StartToFirstFrame(const QString& root) {
  Clock::time_point start, frame;
  start = Clock::now();
  auto form = MakePlayer([&] { frame = Clock::now(); });
  form->FormCreate(root);
  return std::chrono::duration<double>(frame - start).count();
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const int slides = EnvInt("MQ_BENCH_SLIDES", 500);
  const QString one = MakeShow("one", {"p.png"});
  QStringList files;
  for (int i = 0; i < slides; ++i) files << "p.png";
  const QString many = MakeShow("many", files);
  TestPicture(1).save(one + "/img/p.png");
  TestPicture(1).save(many + "/img/p.png");
  double ref = 0, total = 0;
  for (auto _ : state) {
    ref += StartToFirstFrame(one);
    const double t = StartToFirstFrame(many);
    total += t;
    state.SetIterationTime(t);
  }
  state.counters["slides"] = slides;
  state.counters["ratio_to_one_slide"] = ref > 0 ? total / ref : 0;
}

void SlideLatency(benchmark::State& state, const QString& ext) {
  const int mp = EnvInt("MQ_BENCH_MEGAPIXELS", 12);
  const QString root = MakeShow("latency" + ext, {"a" + ext, "b" + ext});
  const QImage pic = TestPicture(mp);
  for (const char* n : {"a", "b"}) {
    const QString path = root + "/img/" + n + ext;
    if (ext == ".pcx")
      mq::SavePcxFile(path, pic, mq::kPcxRgb24);
    else
      pic.save(path, nullptr, 90);
  }
  Clock::time_point frame;
  auto form = MakePlayer([&] { frame = Clock::now(); });
  form->FormCreate(root);
  double ref = 0, total = 0;
  for (auto _ : state) {
    const auto d0 = Clock::now();
    QImage decoded = mq::LoadSlidePicture(root + "/img/b" + ext);
    benchmark::DoNotOptimize(decoded);
    ref += std::chrono::duration<double>(Clock::now() - d0).count();
    // The progress hook fires once per player; a fresh hook per tick.
    auto old = form->imgSlide->OnProgress;
    bool fired = false;
    form->imgSlide->OnProgress = [&, old](mq::TCustomPicReveal& s) {
      if (!fired) {
        fired = true;
        frame = Clock::now();
      }
      if (old) old(s);
    };
    const auto t0 = Clock::now();
    form->tmrSlideTimer();
    form->imgSlide->OnProgress = old;
    const double t = std::chrono::duration<double>(frame - t0).count();
    total += t;
    state.SetIterationTime(t);
  }
  state.counters["megapixels"] = double(pic.width()) * pic.height() / 1e6;
  state.counters["ratio_to_decode"] = ref > 0 ? total / ref : 0;
}

void BM_SlideLatencyJpeg(benchmark::State& s) { SlideLatency(s, ".jpg"); }
void BM_SlideLatencyPng(benchmark::State& s) { SlideLatency(s, ".png"); }
void BM_SlideLatencyPcx(benchmark::State& s) { SlideLatency(s, ".pcx"); }

BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SlideLatencyJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SlideLatencyPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SlideLatencyPcx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mq::ScopedFakeMedia media;
  mq::ScopedFakeVideo video;
  mq::ScopedFakeDialogs dialogs;
  mq::RegisterPlayerFormats();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
