// Backup: the bytes it writes, checked by the independent Python tool.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>

#include "platform/BytePath.h"
#include "ArchiveTestUtil.h"
#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/DosDate.h"
#include "platform/System.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace arctest;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

int ZLevel(mq::TCompressionLevel l) {
  switch (l) {
    case mq::clFastest: return 1;
    case mq::clNone: return 0;
    case mq::clDefault: return -1;
    case mq::clMax: return 9;
  }
  return -2;
}

}  // namespace

// Every size at the piece boundaries, compressible and not, at every level:
// each block is exactly zlib's stream of the piece at that level, or the raw
// piece where that stream does not fit 16384 bytes.
TEST(BackupWriter, PieceTable) {
  TempFolder t;
  const std::vector<int> sizes = {0, 1, 16383, 16384, 16385, 49153};
  QStringList files;
  for (int size : sizes) {
    files << t.file(QStringLiteral("zero_%1").arg(size));
    ASSERT_TRUE(WriteFile(files.last(), QByteArray(size, '\0')));
    files << t.file(QStringLiteral("rand_%1").arg(size));
    ASSERT_TRUE(WriteFile(files.last(), mqtest::RandomBytes(size, 7 + size)));
  }
  for (auto level : {mq::clFastest, mq::clNone, mq::clDefault, mq::clMax}) {
    SCOPED_TRACE(level);
    mq::TBackupFile cab;
    cab.CompressionLevel = level;
    const QString arc = t.file(QStringLiteral("a%1.cab").arg(level));
    ASSERT_TRUE(cab.Backup(files, arc));
    QStringList args{QStringLiteral("check"), arc, QString::number(ZLevel(level))};
    EXPECT_EQ(Tool(args + files).trimmed(), "OK");

    // The counts and signs the format promises, independent of zlib's output.
    TempFolder out;
    const QJsonObject p = Parse(arc, out.path());
    const QJsonArray entries = p["entries"].toArray();
    ASSERT_EQ(entries.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
      const int size = int(QFileInfo(files[i]).size());
      const bool random = files[i].contains(QStringLiteral("rand_"));
      const QJsonArray blocks = entries[i].toObject()["blocks"].toArray();
      ASSERT_EQ(blocks.size(), (size + 16383) / 16384) << files[i].toStdString();
      for (int k = 0; k < blocks.size(); ++k) {
        const QJsonArray b = blocks[k].toArray();
        const int len = b[2].toInt();
        EXPECT_EQ(len, k + 1 < blocks.size() ? 16384 : size - 16384 * k);
        // Pieces that do not shrink are raw once their stored stream (11
        // bytes of framing) no longer fits 16384 bytes.
        const bool raw = (random || level == mq::clNone) && len + 11 > 16384;
        EXPECT_EQ(b[0].toString(), raw ? "r" : "z") << files[i].toStdString() << " block " << k;
        if (!raw && random && level != mq::clNone && len > 1) {
          EXPECT_GT(b[1].toInt(), len);
        }
      }
      EXPECT_EQ(ReadFile(out.file(QString::number(i))), ReadFile(files[i]));
    }
    EXPECT_TRUE(p["end"].toBool());
    EXPECT_FALSE(p["trailing"].toBool());
  }
}

// Header fields, stored names lower-cased while the real files are read,
// DOS dates, the " /s" token, duplicates, the archive not archiving itself.
TEST(BackupWriter, HeaderNamesAndCollecting) {
  TempFolder t;
  const QDateTime when(QDate(2003, 7, 14), QTime(13, 45, 22), Qt::LocalTime);
  ASSERT_TRUE(WriteFile(t.file("Pics/Big.JPG"), "big picture"));
  ASSERT_TRUE(WriteFile(t.file("Pics/Sub/Deep.jpg"), "deep"));
  ASSERT_TRUE(WriteFile(t.file("Pics/Sub/note.txt"), "not a jpg"));
  ASSERT_TRUE(WriteFile(t.file("Pics/.hidden/h.jpg"), "hidden folder"));
  ASSERT_TRUE(WriteFile(t.file("srv/x"), "srv file"));
  ASSERT_TRUE(WriteFile(t.file("elsewhere/linked.jpg"), "through a link"));
  ASSERT_TRUE(QFile::link(t.file("elsewhere"), t.file("Pics/Link")));
  SetTime(t.file("Pics/Big.JPG"), when);
  const QString self = t.file("Pics/show.jpg");  // would match the mask itself
  ASSERT_TRUE(WriteFile(self, "old archive"));

  QDir::setCurrent(t.file("Pics"));
  mq::TBackupFile cab;
  cab.BackupTitle = QStringLiteral("Movra Quindle Slide Show");
  const QStringList list{t.path() + "/PICS/*.jpg /s",    // folder found without regard to case
                         t.file("Pics/Big.JPG"),         // again: archived once
                         t.file("srv/x"),                // "/s" inside a path is no token
                         t.file("nothing/*.*")};
  ASSERT_TRUE(cab.Backup(list, QStringLiteral("show.jpg")));  // relative name of an existing match
  QDir::setCurrent(QDir::rootPath());

  TempFolder out;
  const QJsonObject p = Parse(self, out.path());
  EXPECT_EQ(p["title"].toString(), "Movra Quindle Slide Show");
  const QJsonArray e = p["entries"].toArray();
  QStringList names;
  for (const auto& v : e) names << v.toObject()["name"].toString();
  const QString base = mq::LowerAscii(t.path());
  EXPECT_EQ(names, QStringList({base + "/pics/sub/deep.jpg", base + "/pics/big.jpg", base + "/srv/x"}));
  EXPECT_EQ(p["count"].toInt(), 3);
  EXPECT_EQ(p["total"].toInt(), 4 + 11 + 8);
  EXPECT_EQ(ReadFile(out.file("1")), "big picture");
  EXPECT_EQ(uint32_t(e[1].toObject()["date"].toInt()), (23u << 25 | 7u << 21 | 14u << 16 | 13u << 11 | 45u << 5 | 11u));
}

TEST(BackupWriter, DosDatesOutsideTheRangeAreClamped) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("old"), "o"));
  ASSERT_TRUE(WriteFile(t.file("new"), "n"));
  SetTime(t.file("old"), QDateTime(QDate(1975, 3, 1), QTime(1, 2, 3), Qt::LocalTime));
  SetTime(t.file("new"), QDateTime(QDate(2150, 3, 1), QTime(1, 2, 3), Qt::LocalTime));
  mq::TBackupFile cab;
  ASSERT_TRUE(cab.Backup({t.file("old"), t.file("new")}, t.file("a.cab")));
  TempFolder out;
  const QJsonArray e = Parse(t.file("a.cab"), out.path())["entries"].toArray();
  EXPECT_EQ(uint32_t(e[0].toObject()["date"].toInt()), 0x00210000u);                      // 1980-01-01 00:00:00
  EXPECT_EQ(uint32_t(e[1].toObject()["date"].toInt()), (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u));
}

// The file-ID list: first entry, never counted, lines of path, date and size.
TEST(BackupWriter, FileIdList) {
  TempFolder t;
  const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    files << t.file(QStringLiteral("F%1.bin").arg(i));
    ASSERT_TRUE(WriteFile(files.last(), mqtest::RandomBytes(1000 * i + 17, i + 1)));
    SetTime(files.last(), when.addSecs(3600 * i));
  }
  mq::TBackupFile cab;
  cab.SaveFileID = true;
  cab.BackupTitle = QStringLiteral("Image Library");
  ASSERT_TRUE(cab.Backup(files, t.file("lib.qlx")));

  TempFolder out;
  const QJsonObject p = Parse(t.file("lib.qlx"), out.path());
  EXPECT_EQ(p["count"].toInt(), 3);
  const QJsonArray e = p["entries"].toArray();
  ASSERT_EQ(e.size(), 4);
  EXPECT_EQ(e[0].toObject()["name"].toString(), "FILE:LIST");
  QByteArray expected;
  qint64 sizes = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t dos = 21u << 25 | 2u << 21 | 3u << 16 | uint32_t(4 + i) << 11 | 5u << 5 | 3u;
    const qint64 size = 1000 * i + 17;
    sizes += size;
    expected += mq::LowerAscii(files[i]).toUtf8() + '\t' + QByteArray::number(int32_t(dos)) + '=' +
                QByteArray::number(size) + "\r\n";
  }
  EXPECT_EQ(ReadFile(out.file("0")), expected);
  EXPECT_EQ(p["total"].toInt(), sizes + expected.size());

  // Read back: the lines, and "FILE:LIST" never lands as a file.
  QStringList ids{"kept"};
  QString title;
  EXPECT_TRUE(cab.ReadArchiveInfo(t.file("lib.qlx"), &ids, title));
  EXPECT_EQ(title, "Image Library");
  EXPECT_EQ(ids, QString::fromUtf8(expected).split("\r\n", Qt::SkipEmptyParts));
  TempFolder dest;
  EXPECT_TRUE(cab.Restore(t.file("lib.qlx"), dest.path()));
  EXPECT_EQ(FilesBelow(dest.path()), QStringList({"f0.bin", "f1.bin", "f2.bin"}));

  // Without a list: the title, and the caller's list stays as it was.
  mq::TBackupFile plain;
  ASSERT_TRUE(plain.Backup(files, t.file("plain.cab")));
  ids = QStringList{"kept"};
  EXPECT_TRUE(plain.ReadArchiveInfo(t.file("plain.cab"), &ids, title));
  EXPECT_EQ(title, "");
  EXPECT_EQ(ids, QStringList{"kept"});
}

// The file-ID list cannot be made: nothing is written, and an archive of
// that name stays as it was.
TEST(BackupWriter, FileIdFailureWritesNothing) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), "data"));
  ASSERT_TRUE(WriteFile(t.file("x.cab"), "an older archive"));
  mq::SetTempDirOverride(t.file("missing/"));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.SaveFileID = true;
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("x.cab")));
  mq::SetTempDirOverride(QString());
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0].first, 7);
  EXPECT_EQ(ev.errors[0].second, "Cannot create temporary file to save the file IDs");
  EXPECT_EQ(ReadFile(t.file("x.cab")), "an older archive");
}

// Volumes: cut rule, record bytes, the prompt, and restoring through OnNeedDisk.
TEST(BackupWriter, Volumes) {
  TempFolder t;
  const QByteArray data = mqtest::RandomBytes(100 * 1024, 99);
  ASSERT_TRUE(WriteFile(t.file("src/pic.bin"), data));
  ASSERT_TRUE(WriteFile(t.file("src/small.txt"), "small"));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.MaxSize = 40000;
  ASSERT_TRUE(cab.Backup({t.file("src/pic.bin"), t.file("src/small.txt")}, t.file("show.cab")));
  ASSERT_FALSE(ev.disks.empty());
  for (size_t i = 0; i < ev.disks.size(); ++i) EXPECT_EQ(ev.disks[i], i + 2);

  TempFolder out;
  const QJsonObject p = Parse(t.file("show.cab"), out.path());
  EXPECT_EQ(ReadFile(out.file("0")), data);
  EXPECT_EQ(ReadFile(out.file("1")), "small");
  EXPECT_TRUE(p["end"].toBool());
  const QJsonArray cuts = p["cuts"].toArray();
  ASSERT_EQ(size_t(cuts.size()), ev.disks.size());
  for (int i = 0; i < cuts.size(); ++i) {
    const QJsonObject c = cuts[i].toObject();
    EXPECT_EQ(c["record"].toString(), QStringLiteral("NEXT:DISK%1").arg(i + 2, 3, 10, QLatin1Char('0')));
    // Cut at the first piece that would start at MaxSize - 16484 or later.
    EXPECT_GE(c["term_at"].toInt(), 40000 - 16484);
    EXPECT_LT(c["last_block_at"].toInt(), 40000 - 16484);
    EXPECT_LE(c["volume_size"].toInt(), 40000);
  }
  // The record closes the first volume; the second starts with the segment.
  const QByteArray v1 = ReadFile(t.file("show.cab"));
  EXPECT_TRUE(v1.endsWith(I32(0) + I32(12) + "NEXT:DISK002"));
  EXPECT_TRUE(ReadFile(t.file("show.002")).startsWith(QByteArray("EC2\0", 4)));

  // Restore asks for each volume by number.
  mq::TBackupFile reader;
  Events rev;
  rev.Attach(reader);
  TempFolder dest;
  ASSERT_TRUE(reader.Restore(t.file("show.cab"), dest.path()));
  EXPECT_EQ(rev.disks, ev.disks);
  EXPECT_EQ(ReadFile(dest.file("pic.bin")), data);
  EXPECT_EQ(ReadFile(dest.file("small.txt")), "small");
  EXPECT_EQ(rev.restored.count(dest.file("pic.bin")), qsizetype(ev.disks.size()) + 1);  // once per part
  EXPECT_TRUE(rev.errors.empty());
}

// A file whose data has not started when the volume is full keeps its entry
// header in the full volume with an empty segment.
TEST(BackupWriter, VolumeCutBeforeAFileStarts) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(30000, 3)));
  ASSERT_TRUE(WriteFile(t.file("b"), mqtest::RandomBytes(100, 4)));
  mq::TBackupFile cab;
  cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool&) {};
  cab.MaxSize = 40000;
  ASSERT_TRUE(cab.Backup({t.file("a"), t.file("b")}, t.file("v.cab")));
  TempFolder out;
  const QJsonArray cuts = Parse(t.file("v.cab"), out.path())["cuts"].toArray();
  ASSERT_EQ(cuts.size(), 1);
  EXPECT_EQ(cuts[0].toObject()["entry"].toInt(), 1);
  EXPECT_EQ(cuts[0].toObject()["blocks_before"].toInt(), 0);
  EXPECT_EQ(ReadFile(out.file("1")), mqtest::RandomBytes(100, 4));
}

TEST(BackupWriter, VolumePromptThroughTheDialogs) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(60000, 5)));
  mq::ScopedFakeDialogs dlg;
  dlg.fake.messageAnswers = {mq::MsgResult::Cancel};
  mq::TBackupFile cab;
  Events ev;
  cab.OnProgress = [&](mq::TBackupFile&, const QString& n, int p, bool&) { ev.progress.emplace_back(n, p); };
  cab.MaxSize = 40000;
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("v.cab")));
  ASSERT_EQ(dlg.fake.Messages(), QStringList{"Please insert disk 2 and click OK to continue."});
  EXPECT_EQ(dlg.fake.calls[0].buttons, unsigned(mq::mbOKCancel));
  EXPECT_FALSE(QFile::exists(t.file("v.002")));
  EXPECT_EQ(ev.progress.back(), std::make_pair(QString(), 100));
}

TEST(BackupWriter, MaxSizeTooSmallIsRefused) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(40000, 5)));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.MaxSize = 16000;
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("v.cab")));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0].first, 4);
  EXPECT_TRUE(ev.disks.empty());
}

// The worker pool changes nothing in the bytes, with and without volumes.
TEST(BackupWriter, ThreadsGiveTheSameBytes) {
  TempFolder t;
  QStringList files;
  for (int i = 0; i < 6; ++i) {
    files << t.file(QStringLiteral("f%1").arg(i));
    QByteArray d = mqtest::RandomBytes(23000 * i + 5, i + 11);
    if (i % 2) d += QByteArray(50000, 'x') + QByteArray::number(i).repeated(3000);
    ASSERT_TRUE(WriteFile(files.last(), d));
  }
  for (int maxSize : {0, 40000}) {
    QList<QByteArray> runs;
    for (int threads : {1, 2, 5}) {
      mq::TBackupFile cab;
      cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool&) {};
      cab.CompressionLevel = mq::clDefault;
      cab.Threads = threads;
      cab.MaxSize = maxSize;
      cab.SaveFileID = true;
      const QString arc = t.file(QStringLiteral("r%1_%2.cab").arg(maxSize).arg(threads));
      ASSERT_TRUE(cab.Backup(files, arc));
      QByteArray all = ReadFile(arc);
      for (int v = 2; QFile::exists(mq::ChangeFileExt(arc, QStringLiteral(".%1").arg(v, 3, 10, QLatin1Char('0'))));
           ++v)
        all += "|" + ReadFile(mq::ChangeFileExt(arc, QStringLiteral(".%1").arg(v, 3, 10, QLatin1Char('0'))));
      runs << all;
    }
    // The file-ID entry's date may differ by the second the temporary file
    // was made; compare with it masked.
    for (auto& r : runs) {
      const int at = int(I32(0).size()) * 4 + int(strlen("FILE:LIST"));
      r.replace(at, 4, "DATE");
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
  }
}

// Abort from OnProgress: no end marker, the complete entries restore, and
// both operations report failure without an error message.
TEST(BackupWriter, AbortFromProgress) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("one"), mqtest::RandomBytes(20000, 1)));
  ASSERT_TRUE(WriteFile(t.file("two"), mqtest::RandomBytes(70000, 2)));
  ASSERT_TRUE(WriteFile(t.file("three"), "3"));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.OnProgress = [&](mq::TBackupFile&, const QString& n, int p, bool& go) {
    ev.progress.emplace_back(n, p);
    if (n.endsWith("/two")) go = false;
  };
  EXPECT_FALSE(cab.Backup({t.file("one"), t.file("two"), t.file("three")}, t.file("a.cab")));
  EXPECT_TRUE(ev.errors.empty());
  EXPECT_EQ(ev.progress.front(), std::make_pair(QString(), 0));
  EXPECT_EQ(ev.progress.back(), std::make_pair(QString(), 100));
  TempFolder out;
  const QJsonObject p = Parse(t.file("a.cab"), out.path());
  EXPECT_FALSE(p["end"].toBool());
  EXPECT_EQ(p["entries"].toArray().size(), 2);  // the aborted segment is closed

  mq::TBackupFile reader;
  Events rev;
  rev.Attach(reader);
  TempFolder dest;
  EXPECT_FALSE(reader.Restore(t.file("a.cab"), dest.path()));
  EXPECT_EQ(ReadFile(dest.file("one")), mqtest::RandomBytes(20000, 1));
  EXPECT_EQ(reader.FailureText(), "Invalid archive type");
  EXPECT_EQ(rev.progress.back(), std::make_pair(QString(), 100));
}

TEST(BackupWriter, ProgressStaysInRangeAndEndsAtHundred) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(70000, 1)));
  ASSERT_TRUE(WriteFile(t.file("e"), ""));
  for (const QStringList& list : {QStringList{t.file("a"), t.file("e")}, QStringList{t.file("e")}, QStringList{}}) {
    mq::TBackupFile cab;
    Events ev;
    ev.Attach(cab);
    int pumps = 0;
    cab.ProcessMessages = [&] { ++pumps; };
    ASSERT_TRUE(cab.Backup(list, t.file("p.cab")));
    ASSERT_GE(ev.progress.size(), 2u);
    EXPECT_EQ(ev.progress.front(), std::make_pair(QString(), 0));
    EXPECT_EQ(ev.progress.back(), std::make_pair(QString(), 100));
    int last = 0;
    for (const auto& [name, pct] : ev.progress) {
      EXPECT_GE(pct, last);
      EXPECT_LE(pct, 100);
      last = pct;
    }
    EXPECT_EQ(pumps, list.size() == 2 ? 5 : 0);  // one per piece
    if (list.isEmpty()) {
      EXPECT_EQ(ReadFile(t.file("p.cab")), Header() + I32(0));
    }
  }
}

// A file that shrinks while it is archived ends with error 1, not a loop.
TEST(BackupWriter, ShrinkingFileFails) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(16384 * 10, 1)));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.Threads = 1;
  cab.OnProgress = [&](mq::TBackupFile&, const QString& n, int, bool&) {
    if (!n.isEmpty()) QFile::resize(t.file("a"), 100);
  };
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("s.cab")));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0], std::make_pair(int32_t(1), QString("Cannot read file")));
}

TEST(BackupWriter, UnwritableArchive) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), "x"));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("no/such/folder/a.cab")));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0], std::make_pair(int32_t(4), QString("Cannot write to archive")));
  EXPECT_EQ(ev.progress.back(), std::make_pair(QString(), 100));

  // Without OnError the message goes to an error box, the system's reason
  // below it.
  mq::ScopedFakeDialogs dlg;
  mq::TBackupFile plain;
  EXPECT_FALSE(plain.Backup({t.file("a")}, t.file("no/such/folder/a.cab")));
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  EXPECT_EQ(dlg.fake.calls[0].text,
            "Cannot write to archive\n" + t.file("no/such/folder/a.cab") + ": No such file or directory");
  EXPECT_EQ(plain.SystemReason(), t.file("no/such/folder/a.cab") + ": No such file or directory");
  EXPECT_EQ(dlg.fake.calls[0].type, mq::MsgType::Error);
}

// ":STREAM" writes at the stream's position and leaves it open; RestoreAt and
// a positioned InputStream read an archive that follows other bytes.
TEST(BackupWriter, StreamsAndOffsets) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a.jpg"), mqtest::RandomBytes(40000, 8)));
  const QByteArray stub = mqtest::RandomBytes(777, 9);
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  buf.write(stub);
  mq::TBackupFile cab;
  cab.OutputStream = &buf;
  cab.MaxSize = 20000;  // volumes apply to archive files only
  ASSERT_TRUE(cab.Backup({t.file("a.jpg")}, QStringLiteral(":STREAM")));
  EXPECT_TRUE(buf.isOpen());
  ASSERT_TRUE(WriteFile(t.file("prog.exe"), buf.data()));

  TempFolder d1, d2;
  mq::TBackupFile r;
  ASSERT_TRUE(r.RestoreAt(t.file("prog.exe"), stub.size(), d1.path()));
  EXPECT_EQ(ReadFile(d1.file("a.jpg")), mqtest::RandomBytes(40000, 8));
  buf.seek(stub.size());
  r.InputStream = &buf;
  ASSERT_TRUE(r.Restore(QStringLiteral(":STREAM"), d2.path()));
  EXPECT_TRUE(buf.isOpen());
  EXPECT_EQ(ReadFile(d2.file("a.jpg")), mqtest::RandomBytes(40000, 8));
  QString title = "x";
  buf.seek(stub.size());
  EXPECT_TRUE(r.ReadArchiveInfo(QStringLiteral(":STREAM"), nullptr, title));
  EXPECT_EQ(title, "");
}

TEST(BackupWriter, IncrementalArchivesOnlyChangedFiles) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("a"), "a"));
  ASSERT_TRUE(WriteFile(t.file("b"), "b"));
  mq::ClearArchiveFlag(t.file("a"));
  if (mq::ArchiveFlagSet(t.file("a"))) GTEST_SKIP() << "no extended attributes on this file system";
  mq::SetArchiveFlagOn(t.file("a"));
  mq::TBackupFile cab;
  cab.SetBackupMode(mq::bmIncremental);
  EXPECT_TRUE(cab.SetArchiveFlag);
  ASSERT_TRUE(cab.Backup({t.file("*")}, t.file("../i1.cab")));
  ASSERT_TRUE(cab.Backup({t.file("*")}, t.file("../i2.cab")));
  ASSERT_TRUE(WriteFile(t.file("b"), "changed"));
  ASSERT_TRUE(cab.Backup({t.file("*")}, t.file("../i3.cab")));
  TempFolder out;
  EXPECT_EQ(Parse(t.file("../i1.cab"), out.path())["count"].toInt(), 2);
  EXPECT_EQ(Parse(t.file("../i2.cab"), out.path())["count"].toInt(), 0);
  EXPECT_EQ(Parse(t.file("../i3.cab"), out.path())["count"].toInt(), 1);
  QFile::remove(t.file("../i1.cab"));
  QFile::remove(t.file("../i2.cab"));
  QFile::remove(t.file("../i3.cab"));
}

// Volume numbers end at 999: the thousandth volume fails instead of wrapping,
// says why, and leaves no volume behind (a reader would restore the file cut
// at the last one as if whole).
TEST(BackupWriter, VolumeNumbersStopAt999) {
  TempFolder t;
  // The smallest MaxSize takes one raw piece per further volume.
  ASSERT_TRUE(WriteFile(t.file("a"), mqtest::RandomBytes(16384 * 1001, 6)));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  cab.Threads = 2;
  cab.MaxSize = 16484 + 9;
  EXPECT_FALSE(cab.Backup({t.file("a")}, t.file("v.cab")));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0].first, 4);
  EXPECT_TRUE(cab.SystemReason().contains("more than 999 volumes")) << cab.SystemReason().toStdString();
  EXPECT_EQ(ev.disks.back(), 999);
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a"});
}

// A line of the list names a file as it stands: "?" and "*" in a name that
// exists are no mask, and a name ending in a blank keeps its blank. A line
// naming no file is left out with a word, not skipped; a real mask still
// matches. Read back with the independent tool.
TEST(BackupWriter, ListedNamesAreExact) {
  TempFolder t;
  for (const char* n : {"a?.jpg", "a1.jpg", "ab.jpg", "star*.jpg", "star-private.jpg", "blank.jpg ", "blank.jpg",
                        "m1.png", "m2.png"})
    ASSERT_TRUE(WriteFile(t.file(QStringLiteral("pics/") + n), QByteArray("bytes of ") + n));
  mq::TBackupFile cab;
  QStringList log;
  cab.OnLog = [&](mq::TBackupFile&, const QString& line) { log << line; };
  const QStringList list{t.file("pics/a?.jpg"), t.file("pics/star*.jpg"), t.file("pics/blank.jpg "),
                         t.file("pics/missing.jpg"), t.file("pics/m*.png")};
  EXPECT_TRUE(cab.Backup(list, t.file("x.cab")));
  TempFolder out;
  const QJsonObject p = Parse(t.file("x.cab"), out.path());
  QStringList names;
  for (const auto& v : p["entries"].toArray()) names << v.toObject()["name"].toString();
  const QString base = mq::LowerAscii(t.path());
  EXPECT_EQ(names, QStringList({base + "/pics/a?.jpg", base + "/pics/star*.jpg", base + "/pics/blank.jpg ",
                                base + "/pics/m1.png", base + "/pics/m2.png"}));
  EXPECT_EQ(ReadFile(out.file("2")), "bytes of blank.jpg ");
  EXPECT_EQ(cab.LeftOutNames(), QStringList{t.file("pics/missing.jpg")});
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0], t.file("pics/missing.jpg") + ": left out of the archive: there is no such file");
}

// Two different files whose names differ only in capitals would be one
// entry: the archive refuses them before writing anything, naming the
// second; an archive of that name stays as it was. The same file listed
// twice is no clash.
TEST(BackupWriter, TwoFilesOfOneStoredNameAreRefused) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("pics/IMG_0001.JPG"), "red"));
  ASSERT_TRUE(WriteFile(t.file("pics/img_0001.jpg"), "blue"));
  ASSERT_TRUE(WriteFile(t.file("x.cab"), "an older archive"));
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  EXPECT_FALSE(cab.Backup({t.file("pics/IMG_0001.JPG"), t.file("pics/img_0001.jpg")}, t.file("x.cab")));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0].first, mq::errReadFile);
  EXPECT_TRUE(cab.SystemReason().startsWith(t.file("pics/img_0001.jpg") + ": another file of the same name"))
      << cab.SystemReason().toStdString();
  EXPECT_TRUE(cab.SystemReason().contains(t.file("pics/IMG_0001.JPG"))) << cab.SystemReason().toStdString();
  EXPECT_EQ(ReadFile(t.file("x.cab")), "an older archive");
  QByteArray streamed;
  QBuffer buf(&streamed);
  buf.open(QIODevice::WriteOnly);
  mq::TBackupFile s;
  s.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
  s.OutputStream = &buf;
  EXPECT_FALSE(s.Backup({t.file("pics/img_0001.jpg"), t.file("pics/IMG_0001.JPG")}, mq::kStreamName));
  EXPECT_TRUE(streamed.isEmpty());

  mq::TBackupFile same;
  EXPECT_TRUE(same.Backup({t.file("pics/IMG_0001.JPG"), t.path() + "/pics/../pics/IMG_0001.JPG"}, t.file("y.cab")));
  TempFolder out;
  EXPECT_EQ(Parse(t.file("y.cab"), out.path())["count"].toInt(), 1);
}

// The writer leaves out every file whose entry the reader would refuse or
// restore under another name, by the one rule they share, with a line for
// the log. Names that are not UTF-8 (a file's, or a walked folder's) are
// packed, and restore under their own bytes. What is packed restores whole
// by bare names, and
// a file in a folder whose name holds a control character is packed: it
// restores by its bare name. The header counts only what is in the archive
// and the file-ID list keeps one line per file (checked with the
// independent tool); Backup succeeds.
TEST(BackupWriter, EveryNameTheReaderRefusesIsLeftOut) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("pics/good.jpg"), "good"));
  ASSERT_TRUE(WriteFile(t.file("pics/fold\ter/inner.jpg"), "in an odd folder"));
  const QString control = "its name holds a control character";
  const QString backslash = "its name holds a \"\\\", which an archive reads as a folder separator";
  const std::vector<std::pair<QString, QString>> odd = {
      {"tab\there.jpg", control},
      {"line\nfeed.jpg", control},
      {QString("bell") + QChar(7) + ".jpg", control},
      {QString("del") + QChar(0x7f) + ".jpg", control},
      {QString("esc") + QChar(0x1b) + "[31m.jpg", control},
      {"a\\b.jpg", backslash},   // would restore as "b.jpg"
      {"trail\\", backslash},    // would restore as nothing
      {"..\\..\\up.jpg", backslash},
  };
  for (const auto& [n, why] : odd) ASSERT_TRUE(WriteFile(t.file("pics/" + n), "odd"));
  // Bytes that are not UTF-8, made below Qt, which cannot name them.
  const QByteArray pics = QFile::encodeName(t.file("pics/"));
  struct RemoveRaw {  // Qt cannot name these to remove them with the folder
    QByteArray pics;
    ~RemoveRaw() {
      ::unlink((pics + "bad\xff.jpg").constData());
      ::unlink((pics + "dir\xfe/inside.jpg").constData());
      ::rmdir((pics + "dir\xfe").constData());
    }
  } removeRaw{pics};
  for (const QByteArray& raw : {pics + "bad\xff.jpg", pics + "dir\xfe"}) {
    if (raw.endsWith(".jpg")) {
      const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    } else {
      ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
      const int fd = ::open((raw + "/inside.jpg").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  const QString notUtf8File = t.file("pics/") + mq::DecodeFileName("bad\xff.jpg");
  const QString notUtf8Inside = t.file("pics/") + mq::DecodeFileName("dir\xfe/inside.jpg");

  mq::TBackupFile cab;
  cab.SaveFileID = true;
  QStringList logged;
  cab.OnLog = [&](mq::TBackupFile&, const QString& line) { logged << line; };
  cab.OnError = [](mq::TBackupFile&, int32_t code, const QString&) { ADD_FAILURE() << code; };
  ASSERT_TRUE(cab.Backup({t.file("pics/* /s")}, t.file("a.cab")));

  QStringList expectedOut, expectedLog;
  for (const auto& [n, why] : odd) {
    expectedOut << t.file("pics/" + n);
    expectedLog << mq::VisibleControls(t.file("pics/" + n)) + ": left out of the archive: " + why;
  }
  QStringList got = cab.LeftOutNames();
  got.sort();
  expectedOut.sort();
  EXPECT_EQ(mq::VisibleControls(got.join(" | ")).toStdString(),
            mq::VisibleControls(expectedOut.join(" | ")).toStdString());
  logged.sort();
  expectedLog.sort();
  EXPECT_EQ(logged.join("\n").toStdString(), expectedLog.join("\n").toStdString());
  for (const QString& l : logged) EXPECT_FALSE(mq::HasControlCharacter(l)) << l.toStdString();

  TempFolder out;
  const QJsonObject p = Parse(t.file("a.cab"), out.path());
  const QJsonArray e = p["entries"].toArray();
  ASSERT_EQ(e.size(), 5);
  EXPECT_EQ(e[0].toObject()["name"].toString(), "FILE:LIST");
  EXPECT_EQ(e[1].toObject()["name"].toString(), mq::LowerAscii(notUtf8Inside));
  EXPECT_EQ(e[2].toObject()["name"].toString(), mq::LowerAscii(t.file("pics/fold\ter/inner.jpg")));
  EXPECT_EQ(e[3].toObject()["name"].toString(), mq::LowerAscii(notUtf8File));
  EXPECT_EQ(e[4].toObject()["name"].toString(), mq::LowerAscii(t.file("pics/good.jpg")));
  EXPECT_EQ(p["count"].toInt(), 4);
  EXPECT_TRUE(p["end"].toBool());
  // One line per file, each "path<TAB>date=size": the folder's tab is shown
  // made visible there, so it cannot split the line.
  const QList<QByteArray> ids = ReadFile(out.file("0")).split('\n');
  ASSERT_EQ(ids.size(), 5);
  EXPECT_TRUE(ids[4].isEmpty());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ids[i].count('\t'), 1) << ids[i].toStdString();
    EXPECT_TRUE(ids[i].endsWith('\r')) << ids[i].toStdString();
  }
  const QString oddFolder = mq::VisibleControls(mq::LowerAscii(t.file("pics/fold\ter/inner.jpg")));
  EXPECT_TRUE(ids[1].startsWith(oddFolder.toUtf8() + '\t'));

  // Restored by bare names, as every program here restores: whole.
  mq::TBackupFile r;
  r.OnError = [](mq::TBackupFile&, int32_t code, const QString&) { ADD_FAILURE() << code; };
  EXPECT_TRUE(r.Restore(t.file("a.cab"), t.file("bare")));
  EXPECT_TRUE(r.RefusedNames().isEmpty());
  EXPECT_EQ(FilesBelow(t.file("bare")).filter(QRegularExpression("^[a-z.]+$")), (QStringList{"good.jpg", "inner.jpg", "inside.jpg"}));
  EXPECT_EQ(ReadFile(t.file("bare/inner.jpg")), "in an odd folder");
  // The names that are not UTF-8 come back as their own bytes.
  const QByteArray bare = QFile::encodeName(t.file("bare/"));
  struct stat st{};
  EXPECT_EQ(::stat((bare + "bad\xff.jpg").constData(), &st), 0);
  EXPECT_EQ(::stat((bare + "inside.jpg").constData(), &st), 0);
  ::unlink((bare + "bad\xff.jpg").constData());
}
