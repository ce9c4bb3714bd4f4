// What a project's entries and a show's rows cost: opening a project of
// 10,000, 100,000 and 200,000 entries (empty files of distinct names) through
// the authoring program's open, against creating and removing as many empty
// files the plainest way in the same run; starting a show (reading its
// options and gathering its slides, as the CD front end does) of 10,000 and
// 100,000 rows that name files the folder lacks, beside 3,000 files, against
// reading the options file's lines. The time per entry (per row) must stay
// within 1.5 times from the smallest size to the largest; the summary at the
// end prints the growth.
// Saving and opening a project of 1,000 to 100,000 slides with a small
// picture each, and importing a foreign show of as many distinct pictures,
// the same way, each against making and removing as many empty files; the
// save also reports the most threads the process ran while it saved, which
// stays at what it ran before (the program's one pool among them). So do the
// restore of a show archive of as many slides and the Gaussian blur of a
// large picture.
#include "platform/BytePath.h"
#include "bench/BenchSupport.h"
#include "archive/backup.h"
#include "container/ZLIBArchive.h"
#include "imagetools/EffectEngine.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "player/common/PlayerOptions.h"
#include "platform/WorkPool.h"
#include "shell/MovraProject.h"
#include "shell/importer/ForeignShow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

using namespace mq;

namespace {

// Seconds per entry of each benchmark and size, for the summary.
std::map<std::string, std::map<int64_t, double>>& PerEntry() {
  static std::map<std::string, std::map<int64_t, double>> m;
  return m;
}

// The counters of a benchmark over count entries: its cost per entry, and
// against making and removing as many plain files; kept for the growth check.
void ReportPerEntry(benchmark::State& state, const char* what, int64_t count, double secs, double plainSecs) {
  const double n = double(state.iterations());
  state.counters["entries"] = double(count);
  state.counters["us_per_entry"] = secs / n / double(count) * 1e6;
  state.counters["ratio_vs_plain_files"] = plainSecs > 0 ? secs / plainSecs : 0;
  PerEntry()[what][count] = secs / n / double(count);
}

void Touch(const QString& path, const QByteArray& data = QByteArray()) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(data);
}

// The system's own cost for count empty files: made and removed.
double PlainFiles(const QString& folder, int count) {
  QDir().mkpath(folder);
  std::vector<QByteArray> names;
  names.reserve(size_t(count));
  for (int i = 0; i < count; ++i) names.push_back(EncodeFileName(folder + QStringLiteral("/f%1.jpg").arg(i)));
  QElapsedTimer t;
  t.start();
  for (const QByteArray& n : names) ::close(::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  for (const QByteArray& n : names) ::unlink(n.constData());
  return double(t.nsecsElapsed()) / 1e9;
}

// count files fNNN.jpg in the folder src (made), file i holding data(i).
QStringList SourceFiles(const QString& src, int count, int digits, const std::function<QByteArray(int)>& data) {
  QDir().mkpath(src);
  QStringList list;
  for (int i = 0; i < count; ++i) {
    const QString p = src + QStringLiteral("f%1.jpg").arg(i, digits, 10, QChar(u'0'));
    Touch(p, data(i));
    list << p;
  }
  return list;
}

void BM_OpenProject(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString src = dir.path() + QStringLiteral("/src/");
  QStringList list = SourceFiles(src, count, 7, [](int) { return QByteArray(); });
  const QString project = dir.path() + QStringLiteral("/bench.mqp");
  {
    TZLBArchive zlb;
    zlb.CompressionLevel = fcMaximum;
    zlb.CreateArchive(project);
    if (!zlb.AddFiles(list)) state.SkipWithError("the project could not be written");
  }
  DeleteTree(src);
  TMovraProject p;
  p.Start({});
  double openSecs = 0, plainSecs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!p.LoadProject(project)) state.SkipWithError("open failed");
    p.New();  // the working folder goes, as the next open makes it go
    openSecs += double(t.nsecsElapsed()) / 1e9;
    plainSecs += PlainFiles(dir.path() + QStringLiteral("/plain"), count);
  }
  p.Shutdown();
  ReportPerEntry(state, "open project", count, openSecs, plainSecs);
}
BENCHMARK(BM_OpenProject)->Arg(10000)->Arg(100000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The threads of this process now.
int ThreadsNow() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
  return 0;
}

// Samples the process's thread count while it lives; the most seen.
class ThreadWatch {
 public:
  ThreadWatch() : watch_([this] {
    while (!stop_) {
      most_ = std::max(most_.load(), ThreadsNow());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }) {}
  ~ThreadWatch() { Stop(); }
  int Stop() {
    stop_ = true;
    if (watch_.joinable()) watch_.join();
    return most_ - 1;  // the watch itself
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::thread watch_;
};

// The threads counters; more threads while it ran than before it (the pool's
// workers and the fixed ones) fail the benchmark.
void ReportThreads(benchmark::State& state, int before, int most, int pool, const char* what) {
  state.counters["threads_before"] = before;
  state.counters["threads_most"] = most;
  state.counters["pool"] = pool;
  if (most > before) state.SkipWithError((std::string(what) + " ran threads beside the pool's").c_str());
}

// A project container of count slides, each with a small picture of its own.
QString SlidesProject(const QString& dir, int count) {
  const QString src = dir + QStringLiteral("/src/");
  QDir().mkpath(src);
  QStringList list;
  QByteArray ini = "[Header]\nNumber=" + QByteArray::number(count) + "\n[F]\n";
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("f%1.jpg").arg(i, 6, 10, QChar(u'0'));
    Touch(src + name, "picture " + QByteArray::number(i));
    list << src + name;
    ini += QByteArray::number(i) + '=' + name.toLatin1() + '\n';
  }
  Touch(src + QStringLiteral("project.ini"), ini);
  list << src + QStringLiteral("project.ini");
  const QString project = dir + QStringLiteral("/slides.mqp");
  TZLBArchive zlb;
  zlb.CompressionLevel = fcMaximum;
  zlb.CreateArchive(project);
  zlb.AddFiles(list);
  DeleteTree(src);
  return project;
}

void BM_SaveProjectOfSlides(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString project = SlidesProject(dir.path(), count);
  TMovraProject p;
  p.Start({});
  if (!p.LoadProject(project) || p.Slides.Count() != count) state.SkipWithError("open failed");
  const int pool = SharedWorkPool().Workers();
  const int before = ThreadsNow();
  int most = 0;
  double saveSecs = 0, plainSecs = 0;
  for (auto _ : state) {
    ThreadWatch watch;
    QElapsedTimer t;
    t.start();
    p.ProjectFileName = dir.path() + QStringLiteral("/saved.mqp");
    if (!p.Save()) state.SkipWithError("save failed");
    saveSecs += double(t.nsecsElapsed()) / 1e9;
    most = std::max(most, watch.Stop());
    plainSecs += PlainFiles(dir.path() + QStringLiteral("/plain"), count);
  }
  p.Shutdown();
  ReportThreads(state, before, most, pool, "the save");
  ReportPerEntry(state, "save project of slides", count, saveSecs, plainSecs);
}
BENCHMARK(BM_SaveProjectOfSlides)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Restoring a show archive of count slides, each a picture of its own, with
// a few large ones among them so that the blocks are inflated on the pool.
void BM_RestoreShowOfSlides(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString src = dir.path() + QStringLiteral("/src/");
  const QStringList list = SourceFiles(src, count, 6, [](int i) {
    const QByteArray data = "picture " + QByteArray::number(i);
    return i % 200 == 0 ? data.repeated(40000) : data;
  });
  const QString show = dir.path() + QStringLiteral("/show.cab");
  {
    TBackupFile cab;
    if (!cab.Backup(list, show)) state.SkipWithError("the archive could not be written");
  }
  DeleteTree(src);
  const int pool = SharedWorkPool().Workers();
  const int before = ThreadsNow();
  int most = 0;
  double restoreSecs = 0, plainSecs = 0;
  for (auto _ : state) {
    const QString out = dir.path() + QStringLiteral("/out");
    ThreadWatch watch;
    QElapsedTimer t;
    t.start();
    TBackupFile cab;
    if (!cab.Restore(show, out)) state.SkipWithError("restore failed");
    restoreSecs += double(t.nsecsElapsed()) / 1e9;
    most = std::max(most, watch.Stop());
    DeleteTree(out);
    plainSecs += PlainFiles(dir.path() + QStringLiteral("/plain"), count);
  }
  ReportThreads(state, before, most, pool, "the restore");
  ReportPerEntry(state, "restore show of slides", count, restoreSecs, plainSecs);
}
BENCHMARK(BM_RestoreShowOfSlides)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The Gaussian blur of a 12 MP picture: its passes run on the pool.
void BM_GaussianBlurThreads(benchmark::State& state) {
  QImage picture(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  const int pool = SharedWorkPool().Workers();
  const int before = ThreadsNow();
  int most = 0;
  for (auto _ : state) {
    QImage img = picture.copy();
    ThreadWatch watch;
    GaussianBlurFilter(img, int(state.range(0)));
    most = std::max(most, watch.Stop());
    benchmark::DoNotOptimize(img.constBits());
  }
  ReportThreads(state, before, most, pool, "the blur");
}
BENCHMARK(BM_GaussianBlurThreads)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenProjectOfSlides(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString project = SlidesProject(dir.path(), count);
  TMovraProject p;
  p.Start({});
  double openSecs = 0, plainSecs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!p.LoadProject(project) || p.Slides.Count() != count) state.SkipWithError("open failed");
    p.New();
    openSecs += double(t.nsecsElapsed()) / 1e9;
    plainSecs += PlainFiles(dir.path() + QStringLiteral("/plain"), count);
  }
  p.Shutdown();
  ReportPerEntry(state, "open project of slides", count, openSecs, plainSecs);
}
BENCHMARK(BM_OpenProjectOfSlides)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ImportForeignShow(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString show = dir.path() + QStringLiteral("/show/");
  QDir().mkpath(show);
  QByteArray text = "[Options]\r\nCaption=Bench\r\n[Header]\r\nNumber=" + QByteArray::number(count) + "\r\n[Files]\r\n";
  for (int i = 0; i < count; ++i) {
    const QByteArray name = "pic" + QByteArray::number(i) + ".jpg";
    Touch(show + QString::fromLatin1(name), "picture " + QByteArray::number(i));
    text += QByteArray::number(i) + '=' + name + "\r\n";
  }
  Touch(show + QStringLiteral("show.qmvzt"), text);
  double importSecs = 0, plainSecs = 0;
  for (auto _ : state) {
    const QString target = dir.path() + QStringLiteral("/imported.mqp");
    QFile::remove(target);
    QElapsedTimer t;
    t.start();
    QString error;
    QStringList refused;
    if (!BuildForeignProject(show + QStringLiteral("show.qmvzt"), target, &error, &refused) || !refused.isEmpty())
      state.SkipWithError("import failed");
    importSecs += double(t.nsecsElapsed()) / 1e9;
    plainSecs += PlainFiles(dir.path() + QStringLiteral("/plain"), count);
  }
  ReportPerEntry(state, "import foreign show", count, importSecs, plainSecs);
}
BENCHMARK(BM_ImportForeignShow)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StartShow(benchmark::State& state) {
  const int rows = int(state.range(0));
  QTemporaryDir dir;
  const QString img = dir.path() + QStringLiteral("/img/");
  QDir().mkpath(img);
  for (int i = 0; i < 3000; ++i) Touch(img + QStringLiteral("f%1.jpg").arg(i), "small file");
  QByteArray text = "[Header]\nNumber=" + QByteArray::number(rows) + "\n[F]\n";
  for (int i = 0; i < rows; ++i) text += QByteArray::number(i) + "=missing" + QByteArray::number(i) + ".jpg\n";
  text += "[Ignore]\n";
  for (int i = 0; i < rows; ++i) text += QByteArray::number(i) + "=No\n";
  Touch(img + QStringLiteral("Options.ini"), text);
  double startSecs = 0, readSecs = 0;
  size_t gathered = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    TBigIniFile ini(img + QStringLiteral("Options.ini"));
    gathered = player::GatherSlides(ini, img, ini.ReadInteger("Header", "Number", 0)).size();
    startSecs += double(t.nsecsElapsed()) / 1e9;
    t.restart();
    const auto lines = ReadTextFile(img + QStringLiteral("Options.ini"));
    benchmark::DoNotOptimize(lines ? SplitLines(*lines).size() : 0);
    readSecs += double(t.nsecsElapsed()) / 1e9;
  }
  if (gathered != size_t(rows)) state.SkipWithError("not every row was gathered");
  const double n = double(state.iterations());
  state.counters["rows"] = rows;
  state.counters["us_per_row"] = startSecs / n / rows * 1e6;
  state.counters["ratio_vs_reading_lines"] = readSecs > 0 ? startSecs / readSecs : 0;
  PerEntry()["start show"][rows] = startSecs / n / rows;
}
BENCHMARK(BM_StartShow)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Growth of the time per entry from the smallest size to the largest.
  for (const auto& [what, sizes] : PerEntry()) {
    if (sizes.size() < 2) continue;
    const auto& [small, first] = *sizes.begin();
    const auto& [large, last] = *sizes.rbegin();
    const double growth = first > 0 ? last / first : 0;
    std::printf("%s: %.2f us per entry at %lld, %.2f us at %lld: %.2fx (%s)\n", what.c_str(), first * 1e6,
                static_cast<long long>(small), last * 1e6, static_cast<long long>(large), growth,
                growth <= 1.5 ? "within 1.5x" : "MORE THAN 1.5x");
  }
  return 0;
}
