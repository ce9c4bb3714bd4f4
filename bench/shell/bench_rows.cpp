// What a project's entries and a show's rows cost: opening a project of
// 10,000, 100,000 and 200,000 entries (empty files of distinct names) through
// the authoring program's open, against creating and removing as many empty
// files the plainest way in the same run; starting a show (reading its
// options and gathering its slides, as the CD front end does) of 10,000 and
// 100,000 rows that name files the folder lacks, beside 3,000 files, against
// reading the options file's lines. The time per entry (per row) must stay
// within 1.5 times from the smallest size to the largest; the summary at the
// end prints the growth.
#include "bench/BenchSupport.h"
#include "container/ZLIBArchive.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "player/vantel/PlayerOptions.h"
#include "shell/MovraProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

using namespace mq;

namespace {

// Seconds per entry of each benchmark and size, for the summary.
std::map<std::string, std::map<int64_t, double>>& PerEntry() {
  static std::map<std::string, std::map<int64_t, double>> m;
  return m;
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
  for (int i = 0; i < count; ++i) names.push_back(QFile::encodeName(folder + QStringLiteral("/f%1.jpg").arg(i)));
  QElapsedTimer t;
  t.start();
  for (const QByteArray& n : names) ::close(::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  for (const QByteArray& n : names) ::unlink(n.constData());
  return double(t.nsecsElapsed()) / 1e9;
}

void BM_OpenProject(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString src = dir.path() + QStringLiteral("/src/");
  QDir().mkpath(src);
  QStringList list;
  for (int i = 0; i < count; ++i) {
    const QString p = src + QStringLiteral("f%1.jpg").arg(i, 7, 10, QChar(u'0'));
    Touch(p);
    list << p;
  }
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
  const double n = double(state.iterations());
  state.counters["entries"] = count;
  state.counters["us_per_entry"] = openSecs / n / count * 1e6;
  state.counters["ratio_vs_plain_files"] = plainSecs > 0 ? openSecs / plainSecs : 0;
  PerEntry()["open project"][count] = openSecs / n / count;
}
BENCHMARK(BM_OpenProject)->Arg(10000)->Arg(100000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond)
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
    gathered = vantel::GatherSlides(ini, img, ini.ReadInteger("Header", "Number", 0)).size();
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
