// Saving and reopening a project, against "pigz -9" plus "cp" of the same
// files in the same run. Sizes: MQ_BENCH_SLIDES (default 200) slides totalling
// MQ_BENCH_MB megabytes (default 64; 1000 and 1024 for the full case), half
// incompressible (picture-like), half text-like.
#include "bench/BenchSupport.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/System.h"
#include "shell/MovraProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace mq;

namespace {

// Incompressible bytes from xorshift, keeping only the top byte of each step; seed | 1 avoids the
// all-zero state, which xorshift never leaves.
QByteArray Random(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  quint32 x = seed | 1;
  for (qsizetype i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x >> 24);
  }
  return b;
}

QByteArray Text(qsizetype n, int seed) {
  QByteArray b;
  // The extra 64 bytes hold the overshoot of the last line, which truncate then cuts off at
  // exactly n.
  b.reserve(n + 64);
  quint32 x = quint32(seed) | 1;
  while (b.size() < n) {
    // A linear congruential step picks the numbers in each line, so the text repeats its words but
    // not exactly.
    x = x * 1103515245u + 12345u;
    b += "slide " + QByteArray::number(x % 1000) + " caption text with words " + QByteArray::number(x % 37) + "\n";
  }
  b.truncate(n);
  return b;
}

// One project in its own scratch folder, shared by the benchmarks.
struct Data {
  QTemporaryDir root;
  QString source;  // the slide files
  QStringList files;
  qint64 bytes = 0;
  double referenceSeconds = 0;  // pigz -9 + cp of the same files

  // Writes the slide files once and times the reference once; D() runs this on first use, inside
  // whichever benchmark calls it first.
  Data() {
    const int slides = mqbench::EnvInt("MQ_BENCH_SLIDES", 200, 1, 1 << 30);
    const qint64 total = qint64(mqbench::EnvInt("MQ_BENCH_MB", 64, 1, 1 << 30)) << 20;
    source = root.path() + "/src/";
    QDir().mkpath(source);
    // Each slide gets the same integer share: 64 MB over 200 slides gives 335544 bytes, so bytes
    // can fall a few bytes short of the total.
    const qint64 each = total / slides;
    for (int i = 0; i < slides; ++i) {
      const bool picture = i % 2 == 0;
      // Even slides are random .jpg files and odd slides are text .rtf files, with four-digit
      // names such as slide0007.rtf.
      const QString name = QStringLiteral("slide%1.%2").arg(i, 4, 10, QChar('0')).arg(picture ? "jpg" : "rtf");
      const QByteArray b = picture ? Random(each, quint32(i + 1)) : Text(each, i);
      QFile f(source + name);
      f.open(QIODevice::WriteOnly);
      f.write(b);
      files << source + name;
      bytes += b.size();
    }
    QElapsedTimer t;
    t.start();
    QProcess pigz;
    pigz.setStandardOutputFile(root.path() + "/ref.gz");
    // pigz writes all files into one gzip stream on stdout, which is sent to ref.gz; together with
    // the cp below this is the reference time.
    pigz.start(QStringLiteral("pigz"), QStringList{"-9", "-c"} + files);
    pigz.waitForFinished(-1);
    QDir().mkpath(root.path() + "/copy");
    QProcess::execute(QStringLiteral("cp"), QStringList{"-r", source, root.path() + "/copy/"});
    referenceSeconds = double(t.nsecsElapsed()) / 1e9;
  }
};

Data& D() {
  static Data d;
  return d;
}

// Every project gets the same files in the same order; parallel goes into the archiver's Parallel
// flag before the files are added.
std::unique_ptr<TMovraProject> MakeProject(bool parallel) {
  auto p = std::make_unique<TMovraProject>();
  p->Start({});
  p->zlb.Parallel = parallel;
  for (const QString& f : D().files) p->AddFile(f);
  return p;
}

void BM_SaveProject(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  auto p = MakeProject(state.range(0) != 0);
  const QString target = D().root.path() + "/bench.mqp";
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    // Set again each iteration, so every save goes to the same target file.
    p->ProjectFileName = target;
    if (!p->Save()) state.SkipWithError("save failed");
    seconds += double(t.nsecsElapsed()) / 1e9;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * D().bytes);
  // Mean save seconds over the reference seconds; 1 means as fast as pigz -9 plus cp.
  state.counters["ratio_vs_pigz_cp"] = seconds / double(state.iterations()) / D().referenceSeconds;
  p->Shutdown();
}
BENCHMARK(BM_SaveProject)->Arg(1)->Arg(0)->ArgName("parallel")->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReopenProject(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  const QString target = D().root.path() + "/reopen.mqp";
  {
    // Saved once with the parallel archiver; q then reopens this same file in every iteration.
    auto p = MakeProject(true);
    p->ProjectFileName = target;
    p->Save();
    p->Shutdown();
  }
  TMovraProject q;
  q.Start({});
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!q.LoadProject(target)) state.SkipWithError("open failed");
    seconds += double(t.nsecsElapsed()) / 1e9;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * D().bytes);
  state.counters["ratio_vs_pigz_cp"] = seconds / double(state.iterations()) / D().referenceSeconds;
  q.Shutdown();
}
BENCHMARK(BM_ReopenProject)->Unit(benchmark::kMillisecond)->Iterations(2);

// Saving a list of 10,000 rows (the options file and the container's registry).
void BM_SaveTenThousandRows(benchmark::State& state) {
  ScopedFakeDialogs quiet;
  TMovraProject p;
  p.Start({});
  // Only rows are set, with a caption and a click field each; the benchmark adds no files.
  std::vector<TSlideRec> rows(10000);
  for (int i = 0; i < 10000; ++i) {
    rows[size_t(i)].FileName = QStringLiteral("slide%1.jpg").arg(i);
    rows[size_t(i)].Fields[sfCaption] = QStringLiteral("Caption %1").arg(i);
    rows[size_t(i)].Fields[sfOnMouseClick] = QStringLiteral("POPUP \"text %1\"").arg(i);
  }
  p.Slides.SetRows(rows);
  p.ProjectFileName = D().root.path() + "/rows.mqp";
  for (auto _ : state)
    if (!p.Save()) state.SkipWithError("save failed");
  p.Shutdown();
}
BENCHMARK(BM_SaveTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
