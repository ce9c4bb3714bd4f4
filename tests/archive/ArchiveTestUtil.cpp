/*
 * Builds hand-made show archives from little-endian pieces, runs the independent Python tool over
 * archives, records a TBackupFile's events, and sets the process's time zone to UTC before any
 * test runs. An Entry holds its name's length, the name, a date and a segment. A segment is
 * "EC2\0", then blocks from Block (zlib) or Raw, then a zero count.
 */
#include "ArchiveTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDirIterator>
#include <QFile>
#include <cstdlib>
#include <ctime>

#include "support/TestSupport.h"

namespace arctest {

namespace {
// Every test of this program runs in one fixed time zone, so DOS dates of
// the files are known.
struct FixedZone {
  // This static object is built at program start, so TZ is set before any test converts a file
  // time.
  FixedZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
} fixedZone;
}  // namespace

QByteArray Tool(const QStringList& args) {
  const QString script = QStringLiteral(MQ_TEST_DATA_DIR "/archive_tool.py");
  const auto r = mqtest::Run(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return r.out;
}

QJsonObject Parse(const QString& archive, const QString& outDir) {
  const QByteArray out = Tool({QStringLiteral("parse"), archive, outDir});
  return QJsonDocument::fromJson(out).object();
}

// The low byte comes first: I32(258) gives the bytes 02 01 00 00.
QByteArray I32(int32_t v) {
  const uint32_t u = uint32_t(v);
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((u >> (8 * i)) & 0xFF);
  return b;
}

QByteArray Header(const QByteArray& title, int32_t total, int32_t count) {
  return I32(int32_t(title.size())) + title + I32(total) + I32(count);
}

QByteArray Entry(const QByteArray& name, int32_t date, const QByteArray& segment) {
  return I32(int32_t(name.size())) + name + I32(date) + segment;
}

// The final zero count ends the segment's list of blocks.
QByteArray Segment(const std::vector<QByteArray>& blocks) {
  QByteArray s("EC2\0", 4);
  for (const QByteArray& b : blocks) s += b;
  return s + I32(0);
}

QByteArray Zlib(const QByteArray& data, int level) {
  // compressBound gives a buffer large enough for any input; compress2 then lowers len to the
  // bytes it wrote, and the buffer is cut to that.
  uLongf len = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(len), '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData()),
            uLong(data.size()), level);
  out.resize(qsizetype(len));
  return out;
}

QByteArray Block(const QByteArray& piece, int level) {
  const QByteArray z = Zlib(piece, level);
  return I32(int32_t(z.size())) + z;
}

// A raw block's count is the piece's size negated: a 5-byte piece is preceded by -5, while Block
// writes a positive count.
QByteArray Raw(const QByteArray& piece) { return I32(-int32_t(piece.size())) + piece; }

// Each callback appends to this object, so it must outlive every call f makes to them.
void Events::Attach(mq::TBackupFile& f) {
  f.OnProgress = [this](mq::TBackupFile&, const QString& name, int pct, bool&) { progress.emplace_back(name, pct); };
  f.OnError = [this](mq::TBackupFile&, int32_t code, const QString& text) { errors.emplace_back(code, text); };
  f.OnNeedDisk = [this](mq::TBackupFile&, uint16_t disk, bool&) { disks.push_back(disk); };
  f.OnFileRestored = [this](mq::TBackupFile&, QString& name, std::unique_ptr<QFile>&) { restored << name; };
}

void SetTime(const QString& path, const QDateTime& t) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

QStringList FilesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next().mid(folder.size() + 1);
  out.sort();
  return out;
}

}  // namespace arctest
