// Saving and loading a show options file of 10,000 slide rows (130,000 keys),
// against a plain write and read of the same bytes.
#include "platform/BigIni.h"
#include "showoptions/ShowOptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mq;

namespace {

constexpr int kRows = 10000;

// Erasing the row sections before writing keeps every iteration at exactly kRows rows per section
// instead of adding to the last iteration's rows.
void fillRows(TBigIniFile& ini) {
  ini.WriteInteger(options::kHeader, options::kNumber, kRows);
  const QStringList& sections = options::RowSections();
  for (const QString& s : sections) ini.EraseSection(s);
  for (const QString& s : sections)
    for (int i = 0; i < kRows; ++i)
      ini.WriteString(s, QString::number(i), s == u"F" ? QStringLiteral("slide%1.jpg").arg(i) : QStringLiteral("value %1").arg(i));
}

void BM_IniSaveRows(benchmark::State& state) {
  QTemporaryDir dir;
  TBigIniFile ini(dir.filePath("project.ini"));
  for (auto _ : state) {
    fillRows(ini);
    ini.UpdateFile();
  }
}

void BM_IniLoadRows(benchmark::State& state) {
  QTemporaryDir dir;
  {
    TBigIniFile ini(dir.filePath("project.ini"));
    fillRows(ini);
    ini.UpdateFile();
  }
  for (auto _ : state) {
    TBigIniFile ini(dir.filePath("project.ini"));
    benchmark::DoNotOptimize(ini.ReadString("I", QString::number(kRows - 1), QString()));
  }
}

// The reference: the same bytes written and read back plainly.
void BM_PlainWriteRead(benchmark::State& state) {
  QTemporaryDir dir;
  // A file object with no path, used only to produce the same text; serialising it once outside
  // the loop leaves only the plain file I/O inside the timing.
  TBigIniFile ini;
  fillRows(ini);
  const QByteArray bytes = ini.ToText().toUtf8();
  for (auto _ : state) {
    QFile f(dir.filePath("plain.ini"));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    f.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(f.readAll());
  }
}

}  // namespace

BENCHMARK(BM_PlainWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniSaveRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniLoadRows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
