// The CD front-end player's speed: time from start-up to the first transition
// frame for a show of many slides, and slide-to-slide latency (tick or jump
// to the first frame) for a large JPEG, PNG and PCX: the next slide of a
// running show, which the player reads ahead while the current one shows,
// and a slide reached by a jump, which it cannot. Each is reported with its
// ratio to a reference run in the same process: the one-slide start-up, and
// the plain decoding of the same picture file.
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
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <unistd.h>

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

// Resident memory of the process in bytes.
double ResidentBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// A show of the given slide files, all holding the same large picture.
QString LatencyShow(const QString& name, const QString& ext, int count, QImage* picture) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QString("s%1%2").arg(i).arg(ext);
  const QString root = MakeShow(name + ext, files);
  const QImage pic = TestPicture(EnvInt("MQ_BENCH_MEGAPIXELS", 12));
  for (const QString& f : files) {
    const QString path = root + "/img/" + f;
    if (ext == ".pcx")
      mq::SavePcxFile(path, pic, mq::kPcxRgb24);
    else
      pic.save(path, nullptr, 90);
  }
  *picture = QImage(pic.size(), QImage::Format_RGB32);
  return root;
}

// The time a slide stays on screen before the next tick: long enough for
// the next picture to be read, as in a show of seconds per slide.
void ShowTheSlide(double decodeSeconds) {
  QThread::msleep(static_cast<unsigned long>(std::max(300.0, 2500.0 * decodeSeconds)));
}

// Tick (or jump) to the first transition frame, as a ratio to decoding the
// same file. next: the slide that follows in a running show; otherwise a
// slide reached by a jump, which nothing could read ahead. The memory counter
// is the largest growth of the process during the show, in decoded pictures.
// Targets at 12 megapixels: ratio_to_decode at most 0.2 for the next slide and
// 1.5 for a jump; memory_pictures within 3 (plus the compressed file being
// read). The transitions run in the user-interface thread and the window is
// not shown, so no paint is counted.
void SlideLatency(benchmark::State& state, const QString& ext, bool next) {
  QImage size;
  const int count = next ? 2 : 3;
  const QString root = LatencyShow(next ? "next" : "jump", ext, count, &size);
  const double pictureBytes = double(size.width()) * size.height() * 4;
  size = QImage();
  const double baseline = ResidentBytes();
  double peak = baseline;
  Clock::time_point frame;
  bool fired = false;
  auto form = MakePlayer([] {});
  auto old = form->imgSlide->OnProgress;
  form->imgSlide->OnProgress = [&, old](mq::TCustomPicReveal& s) {
    if (!fired) {
      fired = true;
      frame = Clock::now();
    }
    peak = std::max(peak, ResidentBytes());
    if (old) old(s);
  };
  form->FormCreate(root);
  double ref = 0, total = 0;
  double lastDecode = 0.5;
  int target = 0;
  for (auto _ : state) {
    // The file the tick or jump shows.
    target = next ? form->Core().SlideIndex() : (form->Core().SlideIndex() + 1) % count;
    const QString file = form->Core().SlideList()[size_t(target)].path;
    ShowTheSlide(lastDecode);
    peak = std::max(peak, ResidentBytes());
    // The reference: the second of two decodes, so that it runs as warm
    // as the tick that follows it.
    for (int pass = 0; pass < 2; ++pass) {
      const auto d0 = Clock::now();
      QImage decoded = mq::LoadSlidePicture(file);
      benchmark::DoNotOptimize(decoded);
      lastDecode = std::chrono::duration<double>(Clock::now() - d0).count();
    }
    ref += lastDecode;
    fired = false;
    const auto t0 = Clock::now();
    if (next)
      form->tmrSlideTimer();
    else
      form->ShowSlideAt(target);
    const double t = std::chrono::duration<double>(frame - t0).count();
    total += t;
    state.SetIterationTime(t);
  }
  form->imgSlide->OnProgress = old;
  state.counters["megapixels"] = pictureBytes / 4e6;
  state.counters["ratio_to_decode"] = ref > 0 ? total / ref : 0;
  state.counters["memory_pictures"] = (peak - baseline) / pictureBytes;
}

void BM_NextSlideJpeg(benchmark::State& s) { SlideLatency(s, ".jpg", true); }
void BM_NextSlidePng(benchmark::State& s) { SlideLatency(s, ".png", true); }
void BM_NextSlidePcx(benchmark::State& s) { SlideLatency(s, ".pcx", true); }
void BM_JumpSlideJpeg(benchmark::State& s) { SlideLatency(s, ".jpg", false); }
void BM_JumpSlidePng(benchmark::State& s) { SlideLatency(s, ".png", false); }
void BM_JumpSlidePcx(benchmark::State& s) { SlideLatency(s, ".pcx", false); }

BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NextSlideJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_NextSlidePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_NextSlidePcx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_JumpSlideJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_JumpSlidePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_JumpSlidePcx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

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
