// Compiling a standalone show, against copying the same files and packing them
// with pigz -9 in the same run. Cases: MQ_BENCH_COMPILE="COUNTxKB,..."
// (default "50x5120,200x200"; the full cases are "500x5120,2000x200").
#include "shell/compile/Compiler.h"
#include "platform/BigIni.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace mq;

namespace {

// Every call is discarded, so the timed compile does no log, progress bar or status work.
struct NullView : ICompileView {
  void Open() override {}
  void Log(const QString&) override {}
  void SetBar(int, int) override {}
  void OfferOutput(const QString&, bool) override {}
  void SetStatus(const QString&) override {}
  void PumpEvents() override {}
};

// Fills the file four bytes at a time from a Mersenne Twister seeded per file; when bytes is not a
// multiple of 4, the last memcpy copies only the remainder (5 bytes: 4, then 1).
void writeJpegLike(const QString& path, qint64 bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  QByteArray data(bytes, Qt::Uninitialized);
  for (qint64 i = 0; i < bytes; i += 4) {
    const uint32_t v = rng();
    memcpy(data.data() + i, &v, size_t(std::min<qint64>(4, bytes - i)));
  }
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(data);
}

void BM_Compile(benchmark::State& state) {
  const int count = int(state.range(0));
  // The second argument is in KB: the default case 50x5120 gives 50 files of 5,242,880 bytes each.
  const qint64 bytes = state.range(1) * 1024;
  QTemporaryDir dir;
  const QString root = dir.path() + "/";
  QDir().mkpath(root + "work");
  QDir().mkpath(root + "prog");
  QDir().mkpath(root + "shows");
  QFile stub(root + "prog/stub.bin");
  stub.open(QIODevice::WriteOnly);
  stub.write(QByteArray(1 << 20, 'S'));
  stub.close();
  CompileState st;
  st.ProjectFileName = root + "shows/trip.mqp";
  st.WorkingDir = root + "work/";
  st.SessionDir = root;
  st.ProgramDir = root + "prog/";
  QStringList sources;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("slide%1.jpg").arg(i);
    writeJpegLike(st.WorkingDir + name, bytes, uint32_t(i + 1));
    TSlideRec r;
    r.FileName = name;
    st.Rows.push_back(r);
    sources << st.WorkingDir + name;
  }
  // The project ini records the slide count under Header/Number, matching the rows pushed above.
  TBigIniFile ini(st.WorkingDir + "project.ini");
  ini.WriteInteger("Header", "Number", count);
  ini.UpdateFile();
  NullView view;
  double compileSecs = 0, refSecs = 0;
  // Iterations(1) at registration makes this body run once per case; the times are still summed
  // here and divided by iterations() below.
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    TShowCompiler c(st, view, ShowArchiveBackup());
    if (!c.CompileProject().ok) state.SkipWithError("compile failed");
    compileSecs += t.nsecsElapsed() / 1e9;
    // Reference: cp of the files, then pigz -9 of the copies.
    t.restart();
    const QString ref = root + "ref";
    // The reference folder is emptied and remade each iteration, so cp and pigz always start from
    // the same empty folder.
    QDir(ref).removeRecursively();
    QDir().mkpath(ref);
    QProcess::execute("/bin/cp", QStringList(sources) << ref);
    QStringList copies;
    for (const QString& s : sources) copies << ref + "/" + QFileInfo(s).fileName();
    QProcess::execute("/usr/bin/pigz", QStringList{"-9", "-f"} + copies);
    refSecs += t.nsecsElapsed() / 1e9;
  }
  state.counters["compile_s"] = compileSecs / double(state.iterations());
  state.counters["cp_pigz9_s"] = refSecs / double(state.iterations());
  // A ratio below 1 means the compile beat cp plus pigz -9; it is 0 when the reference measured no
  // time.
  state.counters["ratio_vs_cp_pigz9"] = refSecs > 0 ? compileSecs / refSecs : 0;
}

// Each comma-separated "COUNTxKB" entry becomes Args({count, kb}); an entry that does not split
// into exactly two parts on 'x' is dropped.
void cases(benchmark::internal::Benchmark* b) {
  QString spec = qEnvironmentVariable("MQ_BENCH_COMPILE", "50x5120,200x200");
  for (const QString& c : spec.split(',', Qt::SkipEmptyParts)) {
    const QStringList p = c.split('x');
    if (p.size() == 2) b->Args({p[0].toLongLong(), p[1].toLongLong()});
  }
}

}  // namespace

// Real time is reported because cp and pigz run as child processes, whose CPU time the process's
// own CPU time leaves out.
BENCHMARK(BM_Compile)->Apply(cases)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
