// Packing and restoring mixed data (incompressible, picture-like, text) at
// clMax and clFastest, against pigz and gzip on the same data in the same
// run. Each benchmark reports "vs_ref": the reference's time divided by ours
// (above 1 means we are faster).
//
// MQ_ARCHIVE_BENCH_MB sets the data size (default 48; the full check uses 256).
// MQ_ARCHIVE_BENCH_THREADS sets our workers and pigz's -p (default: all cores).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "archive/backup.h"

namespace {

// Returns the variable's value only when it parses to a positive number, so an unset variable, "0"
// or text that does not start with a digit falls back to def.
int EnvInt(const char* name, int def) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : def;
}

// hardware_concurrency may report 0, so the max keeps the count at least 1; the same figure sets
// our workers and pigz's -p.
int Cores() { return EnvInt("MQ_ARCHIVE_BENCH_THREADS", int(std::max(1u, std::thread::hardware_concurrency()))); }

struct Data {
  QTemporaryDir dir;
  QStringList files;
  qint64 bytes = 0;

  Data() {
    // The data size in MiB. With the default 48 this is 50331648 bytes, split over 3 kinds × 4
    // files of 4194304 bytes each.
    const qint64 total = qint64(EnvInt("MQ_ARCHIVE_BENCH_MB", 48)) << 20;
    const int perKind = 4;
    const qint64 fileSize = total / (3 * perKind);
    // The fixed seed gives the same files on every run, so the sizes and ratios can be compared
    // from run to run.
    std::mt19937 rng(1234);
    const char* words[] = {"slide", "show ", "picture", "transition", "the ", "and ", "music", "caption ",
                           "\r\n", "options", "screen", "saver ", "image", "library", "album"};
    for (int kind = 0; kind < 3; ++kind) {
      for (int i = 0; i < perKind; ++i) {
        QByteArray d;
        d.reserve(fileSize);
        if (kind == 0) {
          while (d.size() < fileSize) {
            const uint32_t r = rng();
            d.append(reinterpret_cast<const char*>(&r), 4);
          }
        } else if (kind == 1) {
          // A 24-bit picture: smooth gradients with a little noise.
          const int w = 1024;
          // The pixel index p gives x and y in a row 1024 pixels wide, with three bytes per pixel.
          // The last pixel can run up to 2 bytes past fileSize; the text branch can run past it by
          // one word.
          for (qint64 p = 0; d.size() < fileSize; ++p) {
            const int x = int(p % w), y = int(p / w);
            d.append(char((x + y) / 8 + (rng() & 3)));
            d.append(char(y / 4 + (rng() & 3)));
            d.append(char(128 + ((x * y) >> 12) + (rng() & 1)));
          }
        } else {
          while (d.size() < fileSize) d.append(words[rng() % (sizeof words / sizeof *words)]);
        }
        // Cuts that overrun, so each file holds exactly fileSize bytes and the sum in bytes
        // matches what is on disk.
        d.resize(fileSize);
        const QString f = dir.filePath(QStringLiteral("src/k%1_%2.bin").arg(kind).arg(i));
        QDir().mkpath(dir.filePath("src"));
        QFile out(f);
        out.open(QIODevice::WriteOnly);
        out.write(d);
        files << f;
        bytes += fileSize;
      }
    }
  }
};

// A function-local static: the files are made on the first benchmark's first call, before any
// timing, and all four benchmarks share them.
Data& TheData() {
  static Data d;
  return d;
}

double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The tool's standard output goes to outFile. The wait has no timeout.
void RunTool(const QString& program, const QStringList& args, const QString& outFile) {
  QProcess p;
  p.setStandardOutputFile(outFile);
  p.start(program, args);
  p.waitForFinished(-1);
}

// The reference timings, measured once each in this run.
double Reference(const std::string& key, const std::function<void()>& fn) {
  // Keyed by tool and level, so each reference is timed only once per run. The untimed first call
  // loads the inputs into the page cache.
  static std::map<std::string, double> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  fn();  // warm the page cache
  const double s = Seconds(fn);
  cache[key] = s;
  return s;
}

// One archive per level. Each Pack iteration rewrites it, and Restore reads it.
QString PackedName(mq::TCompressionLevel level) {
  return TheData().dir.filePath(level == mq::clMax ? "max.cab" : "fast.cab");
}

void Pack(benchmark::State& state, mq::TCompressionLevel level, const char* pigzLevel) {
  Data& d = TheData();
  const QString gz = d.dir.filePath(QStringLiteral("ref%1.gz").arg(pigzLevel));
  const double ref = Reference(std::string("pigz") + pigzLevel, [&] {
    RunTool("pigz", QStringList{pigzLevel, "-p", QString::number(Cores()), "-c"} + d.files, gz);
  });
  double ours = 0;
  // Each iteration uses a fresh TBackupFile, and the times are averaged over the iterations.
  for (auto _ : state) {
    mq::TBackupFile cab;
    cab.CompressionLevel = level;
    cab.Threads = Cores();
    ours += Seconds([&] { cab.Backup(d.files, PackedName(level)); });
  }
  ours /= double(state.iterations());
  state.SetBytesProcessed(state.iterations() * d.bytes);
  state.counters["vs_ref"] = ref / ours;
  // Packed size over input size: 0.5 means the archive is half as large as the data.
  state.counters["ratio"] = double(QFile(PackedName(level)).size()) / double(d.bytes);
  state.counters["ref_ratio"] = double(QFile(gz).size()) / double(d.bytes);
}

void Restore(benchmark::State& state, mq::TCompressionLevel level, const char* gzipLevel) {
  Data& d = TheData();
  const QString gz = d.dir.filePath(QStringLiteral("plain%1.gz").arg(gzipLevel));
  // The single-threaded gzip file and our archive are made here only when missing, for example
  // when the Restore benchmarks run without the Pack ones. Our archive is then packed with the
  // default Threads.
  if (!QFile::exists(gz)) RunTool("gzip", QStringList{gzipLevel, "-c"} + d.files, gz);
  if (!QFile::exists(PackedName(level))) {
    mq::TBackupFile cab;
    cab.CompressionLevel = level;
    cab.Backup(d.files, PackedName(level));
  }
  const QString out = d.dir.filePath("out");
  const double ref = Reference(std::string("gunzip") + gzipLevel,
                               [&] { RunTool("gzip", {"-d", "-c", gz}, d.dir.filePath("gunzip.out")); });
  double ours = 0;
  for (auto _ : state) {
    mq::TBackupFile cab;
    cab.Threads = Cores();
    // Every iteration restores into the same folder. The default RestoreMode rmAll writes over the
    // files of the last iteration.
    ours += Seconds([&] { cab.Restore(PackedName(level), out); });
  }
  ours /= double(state.iterations());
  state.SetBytesProcessed(state.iterations() * d.bytes);
  state.counters["vs_ref"] = ref / ours;
}

void BM_PackMax_vs_pigz9(benchmark::State& s) { Pack(s, mq::clMax, "-9"); }
void BM_PackFastest_vs_pigz1(benchmark::State& s) { Pack(s, mq::clFastest, "-1"); }
void BM_RestoreMax_vs_gzip_d(benchmark::State& s) { Restore(s, mq::clMax, "-9"); }
void BM_RestoreFastest_vs_gzip_d(benchmark::State& s) { Restore(s, mq::clFastest, "-1"); }

}  // namespace

// Real time is measured because the work runs in pool workers and child processes, not only in the
// benchmark thread.
BENCHMARK(BM_PackMax_vs_pigz9)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PackFastest_vs_pigz1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RestoreMax_vs_gzip_d)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RestoreFastest_vs_gzip_d)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();
