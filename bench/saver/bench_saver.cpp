// Start of a screen saver to its first frame (restore of the appended archive,
// options, first slide), against gzip -d of the same payload in the same run.
// Payload sizes in MB: MQ_BENCH_SAVER_MB="10,100,500" (default "10").
#include "archive/backup.h"
#include "platform/BigIni.h"
#include "platform/Media.h"
#include "platform/VideoPlayback.h"
#include "saver/uMain.h"
#include "transitions/PicReveal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace mq;

namespace {

void BM_SaverStart(benchmark::State& state) {
  // Megabytes to bytes: an argument of 10 gives 10485760.
  const qint64 total = state.range(0) << 20;
  QTemporaryDir dir;
  const QString show = dir.path() + "/show/";
  QDir().mkpath(show);
  QImage pic(320, 240, QImage::Format_RGB32);
  pic.fill(Qt::darkCyan);
  pic.save(show + "a.png");
  // Picture-like payload: half noise, half smooth runs, in 8 MB files.
  std::mt19937 rng(7);
  QStringList files{show + "Options.ini", show + "a.png"};
  QByteArray all;
  // Splits the payload into files of at most 8 MB, so 10 MB becomes data0.bin (8 MB) and data1.bin
  // (2 MB). The bytes are also joined in all for the gzip reference.
  for (qint64 done = 0, i = 0; done < total; ++i) {
    const qint64 n = std::min<qint64>(8 << 20, total - done);
    QByteArray data(n, Qt::Uninitialized);
    // Alternate 4096-byte blocks: odd blocks are random bytes, even blocks are runs of 512 equal
    // bytes.
    for (qint64 k = 0; k < n; ++k) data[k] = (k / 4096) % 2 ? char(rng()) : char(k / 512);
    const QString name = show + QStringLiteral("data%1.bin").arg(i);
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    files << name;
    all += data;
    done += n;
  }
  // The options file is written before Backup, which archives it from the list above.
  TBigIniFile ini(show + "Options.ini");
  ini.WriteInteger("Header", "Number", 1);
  ini.WriteString("F", "0", "a.png");
  ini.UpdateFile();
  TBackupFile cab;
  cab.CompressionLevel = clMax;
  cab.Backup(files, dir.path() + "/show.arc");
  QFile saver(dir.path() + "/bench.scr");
  saver.open(QIODevice::WriteOnly);
  QFile stub(QStringLiteral(MQ_BIN_DIR "/dozeshow.bin")), arc(dir.path() + "/show.arc");
  stub.open(QIODevice::ReadOnly);
  arc.open(QIODevice::ReadOnly);
  // The saver file is the stub's bytes followed directly by the archive.
  saver.write(stub.readAll());
  saver.write(arc.readAll());
  saver.close();
  // The reference: the same payload through gzip -9, then gzip -d.
  QFile raw(dir.path() + "/payload");
  raw.open(QIODevice::WriteOnly);
  raw.write(all);
  raw.close();
  // -k keeps payload for the raw size and -f lets a rerun overwrite payload.gz.
  QProcess::execute("/usr/bin/gzip", {"-9", "-k", "-f", dir.path() + "/payload"});

  ScopedFakeMedia media;
  ScopedFakeVideo video;
  double startSecs = 0, gzipSecs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    {
      saver::TfrmMain w(dir.path() + "/bench.scr");
      w.imgSlide->SetThreaded(false);
      TRevealTiming timing;
      timing.wait = [](int) {};
      w.imgSlide->SetTiming(timing);
      if (!w.StartUp()) state.SkipWithError("start-up failed");
      // Taken before close and before the window is destroyed, so shutdown is not part of start_s.
      startSecs += t.nsecsElapsed() / 1e9;
      w.close();
    }
    t.restart();
    // The reference time includes starting the shell and writing the decompressed output to disk.
    QProcess::execute("/bin/sh", {"-c", "gzip -d -c '" + dir.path() + "/payload.gz' > '" + dir.path() + "/out'"});
    gzipSecs += t.nsecsElapsed() / 1e9;
  }
  state.counters["start_s"] = startSecs / double(state.iterations());
  state.counters["gzip_d_s"] = gzipSecs / double(state.iterations());
  // Below 1 means the saver reached its first frame faster than gzip -d unpacked the same bytes.
  state.counters["ratio_vs_gzip_d"] = gzipSecs > 0 ? startSecs / gzipSecs : 0;
}

void sizes(benchmark::internal::Benchmark* b) {
  // One run per comma-separated size; an entry that is not a number reads as 0, which leaves the
  // saver with no data files.
  for (const QString& s : qEnvironmentVariable("MQ_BENCH_SAVER_MB", "10").split(',', Qt::SkipEmptyParts))
    b->Arg(s.toLongLong());
}

}  // namespace

BENCHMARK(BM_SaverStart)->Apply(sizes)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  // A platform already set in the environment is kept; otherwise Qt runs offscreen, so no display
  // is needed.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
