// The project container against an independent reader and writer.
#include "ContainerPy.h"
#include "support/TestSupport.h"
#include "platform/Paths.h"
#include "container/ZLIBArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace mq;
using namespace mqtest;

namespace {

// Repeats "line k of some compressible text\n" with k counting up from seed modulo 97, then cuts
// the result to exactly n bytes. Two calls with different seeds start the cycle at different
// lines, so files differ yet still compress well.
QByteArray TextBytes(int n, int seed) {
  QByteArray b;
  int i = seed;
  while (b.size() < n) b += "line " + QByteArray::number(i++ % 97) + " of some compressible text\n";
  b.truncate(n);
  return b;
}

// Lowercase hex, the same form as Python's hexdigest, so it compares directly with the ninth field
// of a reader line.
QString Sha(const QByteArray& b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// The reader's output, parsed. When the script exits non-zero, ok is false and error holds its
// stderr, where sys.exit puts its reason. count and regFlag then stay -1 and entries stays empty.
struct Listing {
  bool ok = false;
  QString error;
  int count = -1;
  int regFlag = -1;
  QList<QStringList> entries;  // name, folder, usize, ssize, offset, crc, raw, level, sha
};

Listing ReadWithPython(const QString& archive) {
  Listing l;
  const ProcessResult r = RunPython(kContainerReader, {archive});
  l.ok = r.exitCode == 0;
  l.error = QString::fromUtf8(r.err);
  if (!l.ok) return l;
  const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
  const QStringList head = lines.value(0).split(u'|');
  l.count = head.value(0).toInt();
  l.regFlag = head.value(1).toInt();
  for (int i = 1; i < lines.size(); ++i) l.entries << lines[i].split(u'|');
  return l;
}

// Only success is reported. Arguments reach the script as out, mode, then one name=source spec
// each.
bool WriteWithPython(const QString& out, const QString& mode, const QStringList& specs) {
  return RunPython(kContainerWriter, QStringList{out, mode} + specs).exitCode == 0;
}

// The files of a small project: incompressible, compressible, empty.
struct Sample {
  // The three files are added in a fixed order, so index 0 is the random photo, 1 the text and 2
  // the empty file in every test below.
  TempFolder dir;
  QStringList paths;
  QList<QByteArray> contents;
  Sample() {
    add("photo.jpg", RandomBytes(5000, 7));
    add("notes.txt", TextBytes(20000, 1));
    add("empty.wav", QByteArray());
  }
  // The path and the bytes are appended together, so paths[i] and contents[i] always describe the
  // same file.
  void add(const QString& name, const QByteArray& b) {
    const QString p = dir.file(QStringLiteral("src/") + name);
    WriteFile(p, b);
    paths << p;
    contents << b;
  }
};

// AddFiles takes the list by reference and empties it as it consumes it. CloseArchive finishes the
// file before any reader looks at it.
QString Build(const Sample& s, const QString& archive, TFileCompressionLevel level = fcMaximum, bool parallel = true) {
  TZLBArchive z;
  z.CompressionLevel = level;
  z.Parallel = parallel;
  z.CreateArchive(archive);
  QStringList list = s.paths;
  EXPECT_TRUE(z.AddFiles(list)) << z.LastError().toStdString();
  EXPECT_TRUE(list.isEmpty());
  z.CloseArchive();
  return archive;
}

// Returns the EZLBError text, or an empty string if OpenArchive returns without throwing.
QString OpenError(const QString& archive) {
  TZLBArchive z;
  try {
    z.OpenArchive(archive);
  } catch (const EZLBError& e) {
    return e.text;
  }
  return QString();
}

}  // namespace

// compressedLevelByte is the level byte expected in field 7 of the compressed text entry. -1 marks
// fcNone, where no entry is compressed.
TEST(ZLBArchive, IndependentReaderParsesWhatWeWriteAtEveryLevel) {
  Sample s;
  struct Case {
    TFileCompressionLevel level;
    int compressedLevelByte;
  } cases[] = {{fcNone, -1}, {fcFastest, 1}, {fcDefault, 2}, {fcMaximum, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    const QString a = s.dir.file(QStringLiteral("out%1.mqp").arg(int(c.level)));
    Build(s, a, c.level);
    const Listing l = ReadWithPython(a);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    ASSERT_EQ(l.count, 3);
    EXPECT_EQ(l.regFlag, 1);
    // Data parts must follow one another from offset 0. For example, the 5000-byte photo stored
    // raw puts notes at offset 5000.
    qint64 offset = 0;
    for (int i = 0; i < 3; ++i) {
      const QStringList& e = l.entries[i];
      EXPECT_EQ(e[0], BareName(s.paths[i]));
      EXPECT_EQ(e[1], QString());                       // no folders
      EXPECT_EQ(e[2].toLongLong(), s.contents[i].size());
      EXPECT_EQ(e[4].toLongLong(), offset);              // data one after the other
      offset += e[3].toLongLong();
      EXPECT_EQ(e[8], Sha(s.contents[i]));
    }
    // The random file and the empty file never shrink: stored unchanged.
    EXPECT_EQ(l.entries[0][6], "1");
    EXPECT_EQ(l.entries[0][7], "0");
    EXPECT_EQ(l.entries[2][6], "1");
    EXPECT_EQ(l.entries[2][3], "0");
    if (c.compressedLevelByte < 0) {
      EXPECT_EQ(l.entries[1][6], "1");  // level 0 never shrinks a file
    } else {
      EXPECT_EQ(l.entries[1][6], "0");
      EXPECT_EQ(l.entries[1][7].toInt(), c.compressedLevelByte);
      EXPECT_LT(l.entries[1][3].toLongLong(), s.contents[1].size());
    }
  }
}

// The Python writer stores the photo raw, compresses the text and the empty file at zlib level 9,
// and marks them with level byte 3.
TEST(ZLBArchive, OpensAndExtractsWhatAnIndependentWriterWrote) {
  Sample s;
  for (const QString& mode : {QStringLiteral("plain"), QStringLiteral("zlib")}) {
    SCOPED_TRACE(mode.toStdString());
    const QString a = s.dir.file(QStringLiteral("py-%1.mqp").arg(mode));
    ASSERT_TRUE(WriteWithPython(a, mode,
                                {"photo.jpg=" + s.paths[0] + ":raw", "notes.txt=" + s.paths[1],
                                 "empty.wav=" + s.paths[2]}));
    TZLBArchive z;
    // Makes extraction verify each entry CRC the Python writer computed over the unpacked bytes.
    z.CheckCRC = true;
    ASSERT_TRUE(z.OpenArchive(a));
    ASSERT_EQ(z.GetFileCount(), 3);
    const QString out = s.dir.file(QStringLiteral("x-") + mode);
    QStringList extracted;
    z.OnFileExtracted = [&](const QString& f) { extracted << f; };
    z.ExtractFiles(out + u'/');
    EXPECT_EQ(extracted.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(out + u'/' + BareName(s.paths[i])), s.contents[i]);
    // The lookup ignores case, so "NOTES.TXT" finds the entry at index 1. An unknown name gives
    // -1.
    EXPECT_EQ(z.FindFile(QStringLiteral("NOTES.TXT")), 1);
    EXPECT_EQ(z.FindFile(QStringLiteral("none")), -1);
  }
}

TEST(ZLBArchive, CorruptionIsRefusedWithItsMessage) {
  Sample s;
  const QString good = Build(s, s.dir.file("good.mqp"));
  const QByteArray bytes = ReadFile(good);
  const Listing l = ReadWithPython(good);
  ASSERT_TRUE(l.ok);
  const qint64 size = bytes.size();
  // The end of the last entry's data is where the registry starts, because data parts are
  // contiguous from offset 0.
  const qint64 regOffset = l.entries[2][4].toLongLong() + l.entries[2][3].toLongLong();
  const QString kCorrupt = QStringLiteral("The archive file appears to be corrupted");
  // The message names the file whose list it cannot read.
  const QString kList = "Unable to read archive file list (" + s.dir.file("bad.mqp") + ")";
  // Trailer layout, from size-36: CRC (4 bytes), count (4), a word that must be 1 (4), packed
  // registry size (4), registry offset (4), flag (1), then 15 zero bytes. Edits that leave the
  // trailer CRC stale expect the generic corruption message. Edits followed by FIXCRC pass that
  // check and must fail later, while the registry is read, with the list message. So size-32 sets
  // count's low byte to 4, and size-29 sets count's top byte to 0x80, making it negative. size-20
  // bumps the offset's low byte, and size-16 claims a plain registry. Byte 100 falls inside the
  // raw photo data, and the 20-byte and empty files are too short to hold a trailer.
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> edit;
    bool fixCrc;
    QString message;
  } cases[] = {
      {"data byte", [](QByteArray& b) { b[100] = char(b[100] ^ 0x40); }, false, kCorrupt},
      {"registry byte", [&](QByteArray& b) { b[regOffset + 3] = char(b[regOffset + 3] ^ 1); }, false, kCorrupt},
      {"trailer crc", [&](QByteArray& b) { b[size - 36] = char(b[size - 36] ^ 1); }, false, kCorrupt},
      {"count edited", [&](QByteArray& b) { b[size - 32] = 4; }, true, kList},
      {"negative count", [&](QByteArray& b) { b[size - 29] = char(0x80); }, true, kList},
      {"registry offset edited", [&](QByteArray& b) { b[size - 20] = char(b[size - 20] + 1); }, true, kList},
      {"registry flag edited", [&](QByteArray& b) { b[size - 16] = 0; }, true, kList},
      {"registry stream damaged", [&](QByteArray& b) { b[regOffset + 2] = char(b[regOffset + 2] ^ 0x55); }, true, kList},
      {"20-byte file", [](QByteArray& b) { b = b.left(20); }, false, kCorrupt},
      {"empty file", [](QByteArray& b) { b.clear(); }, false, kCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray b = bytes;
    c.edit(b);
    // Every case overwrites the same bad.mqp, which is also the name the list message must quote.
    const QString p = s.dir.file(QStringLiteral("bad.mqp"));
    ASSERT_TRUE(WriteFile(p, b));
    if (c.fixCrc) {
      ASSERT_EQ(RunPython(kContainerFixCrc, {p}).exitCode, 0);
    }
    EXPECT_EQ(OpenError(p), c.message);
  }
  EXPECT_EQ(OpenError(s.dir.file("missing.mqp")), QStringLiteral("Archive file not found"));
}

TEST(ZLBArchive, EntryRangesAndStreamsAreChecked) {
  Sample s;
  const QString a = s.dir.file("ranges.mqp");
  // An entry whose data runs past the data part (plain registry, CRC valid).
  ASSERT_TRUE(WriteWithPython(a, "plain", {"notes.txt=" + s.paths[1]}));
  QByteArray b = ReadFile(a);
  // In a plain single-entry archive the only 532-byte record sits just before the trailer. Within
  // a record, offset 512 is usize, 516 ssize, 520 offset and 524 CRC.
  const qint64 entry = b.size() - 36 - 532;
  b[entry + 516] = char(0xFF);  // stored size up by 255
  ASSERT_TRUE(WriteFile(a, b));
  ASSERT_EQ(RunPython(kContainerFixCrc, {a}).exitCode, 0);
  EXPECT_EQ(OpenError(a), "Unable to read archive file list (" + a + ")");

  // A zlib stream cut short inside the data: opening works, extracting fails.
  const QString cut = s.dir.file("cut.mqp");
  ASSERT_TRUE(WriteWithPython(cut, "plain", {"notes.txt=" + s.paths[1], "photo.jpg=" + s.paths[0] + ":raw"}));
  QByteArray c = ReadFile(cut);
  // e0 is the first of the two records, the compressed notes entry, whose data starts at file
  // offset 0. Its ssize is read as a host-order int32.
  const qint64 e0 = c.size() - 36 - 2 * 532;
  const int32_t stored = *reinterpret_cast<const int32_t*>(c.constData() + e0 + 516);
  // Zeroing bytes 10 to stored-1 leaves the offset and size in range, so OpenArchive accepts the
  // file. Only inflating notes, entry 0, fails.
  for (int i = 10; i < stored; ++i) c[i] = 0;  // keeps the range, spoils the stream
  ASSERT_TRUE(WriteFile(cut, c));
  ASSERT_EQ(RunPython(kContainerFixCrc, {cut}).exitCode, 0);
  TZLBArchive z;
  ASSERT_TRUE(z.OpenArchive(cut));
  try {
    z.ExtractFiles(s.dir.file("cutout"));
    FAIL() << "extraction of a damaged stream succeeded";
  } catch (const EZLBError& e) {
    EXPECT_EQ(e.text, QStringLiteral("File (0) is corrupt"));
  }

  // A wrong entry CRC is found only with CheckCRC.
  const QString crc = s.dir.file("crc.mqp");
  ASSERT_TRUE(WriteWithPython(crc, "plain", {"photo.jpg=" + s.paths[0] + ":raw"}));
  QByteArray d = ReadFile(crc);
  // Flips the low bit of the raw photo's entry CRC. The bytes still read correctly, so only a CRC
  // check can notice.
  d[d.size() - 36 - 532 + 524] = char(d[d.size() - 36 - 532 + 524] ^ 1);
  ASSERT_TRUE(WriteFile(crc, d));
  ASSERT_EQ(RunPython(kContainerFixCrc, {crc}).exitCode, 0);
  TZLBArchive lax;
  lax.OpenArchive(crc);
  EXPECT_NO_THROW(lax.ExtractFiles(s.dir.file("lax")));
  TZLBArchive strict;
  strict.CheckCRC = true;
  strict.OpenArchive(crc);
  EXPECT_THROW(strict.ExtractFiles(s.dir.file("strict")), EZLBError);
}

TEST(ZLBArchive, UnsafeEntryNamesAreRefusedAndNothingLandsOutside) {
  Sample s;
  const QString a = s.dir.file("names.mqp");
  // Five names with no folder: "../x", "a/b", "..", "ok.txt" and c\d. Four must be refused and
  // logged, and only ok.txt written.
  ASSERT_TRUE(WriteWithPython(a, "zlib",
                              {"../x=" + s.paths[1], "a/b=" + s.paths[1], "..=" + s.paths[1],
                               "ok.txt=" + s.paths[1], "c\\d=" + s.paths[1]}));
  TZLBArchive z;
  QStringList logged;
  z.OnErrorLogged = [&](const QString& m) { logged << m; };
  ASSERT_TRUE(z.OpenArchive(a));
  // The destination is two levels down, so an escaping "../x" would land in deep/x, which the test
  // checks is absent.
  const QString work = s.dir.file("deep/work");
  QDir().mkpath(work);
  z.ExtractFiles(work);
  EXPECT_EQ(logged.size(), 4) << logged.join(u';').toStdString();
  for (const QString& m : logged) EXPECT_TRUE(m.startsWith(QStringLiteral("Invalid file name in the archive")));
  EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"ok.txt"});
  EXPECT_FALSE(QFileInfo::exists(s.dir.file("deep/x")));
  EXPECT_FALSE(QFileInfo::exists(work + "/a"));
}

// No file is stored without a name, so an entry without one (a zeroed
// registry inflates a thousand to one) ends the reading at once; a registry
// that packs its entries far tighter than any real archive's is refused
// before it is inflated.
TEST(ZLBArchive, NamelessEntriesAndOverPackedRegistriesAreRefusedAtOnce) {
  Sample s;
  const auto kList = [](const QString& file) { return "Unable to read archive file list (" + file + ")"; };
  // A name-less entry among good ones, wherever it stands.
  for (const QStringList& names : {QStringList{"=x", "ok.txt=x"}, QStringList{"ok.txt=x", "=x", "b.txt=x"}}) {
    QStringList spec;
    // Each "=x" becomes "=" plus the text file's path, so every entry has real data.
    for (QString n : names) spec << n.replace("=x", "=" + s.paths[1]);
    const QString a = s.dir.file("nameless.mqp");
    QFile::remove(a);
    ASSERT_TRUE(WriteWithPython(a, "zlib", spec));
    EXPECT_EQ(OpenError(a), kList(a)) << spec.join(u' ').toStdString();
  }
  // One entry copied many times, packed by the tests' own writer: a real
  // registry of as many distinct empty files opens, the copies do not.
  const QString gen = QStringLiteral(R"PY(
import sys, zlib, struct
out, count, distinct = sys.argv[1], int(sys.argv[2]), sys.argv[3] == '1'
def entry(name):
    nb = name.encode()
    return bytes([len(nb)]) + nb + b'\0' * (255 - len(nb)) + b'\0' * 256 + struct.pack('<iiiIBBH', 0, 0, 0, 0, 1, 0, 0)
names = sorted('%06d.jpg' % i for i in range(count)) if distinct else ['a.jpg'] * count
packed = zlib.compress(b''.join(entry(n) for n in names), 9)
tr = struct.pack('<IiiiiB', zlib.crc32(packed) & 0xffffffff, count, 1, len(packed), 0, 1) + b'\0' * 15
open(out, 'wb').write(packed + tr)
)PY");
  // Both files come from the generator above. Every entry is an empty raw file at offset 0, there
  // is no data part, and the compressed registry sits at offset 0. 200000 records of 532 bytes
  // come to 106,400,000 bytes.
  const QString real = s.dir.file("distinct.mqp"), copies = s.dir.file("copies.mqp");
  // 100 MB through zlib at its tightest (the copies must pack below two bytes
  // an entry): a few seconds of work that a busy machine stretches past a
  // minute. The wait is for the generator's end; the limit only stops one
  // that hangs.
  ASSERT_EQ(mqtest::Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), gen, real, "200000", "1"}, {}, 900000).exitCode, 0);
  // With distinct set to 0 every record is "a.jpg", the form that packs so tightly it must be
  // refused before inflating. The 900000 ms limit is fifteen minutes.
  ASSERT_EQ(mqtest::Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), gen, copies, "200000", "0"}, {}, 900000).exitCode, 0);
  TZLBArchive z;
  ASSERT_TRUE(z.OpenArchive(real));
  EXPECT_EQ(z.GetFileCount(), 200000);
  z.CloseArchive();
  EXPECT_EQ(OpenError(copies), kList(copies));
}

TEST(ZLBArchive, ExtractingWithPathsNeverFollowsALinkOutOfTheDestination) {
  Sample s;
  const QString a = s.dir.file("paths.mqp");
  // Folders are stored with backslashes and joined to the name in the log message. In work, "sub"
  // links to ../outside and leaves the destination, while "inner" links to "kept" and stays
  // inside.
  ASSERT_TRUE(WriteWithPython(a, "zlib",
                              {"sub\\|x.txt=" + s.paths[1], "sub\\deeper\\|y.txt=" + s.paths[1],
                               "inner\\|z.txt=" + s.paths[1], "real\\|ok.txt=" + s.paths[1]}));
  const QString work = s.dir.file("work");
  QDir().mkpath(work);
  QDir().mkpath(s.dir.file("outside"));
  QDir().mkpath(work + "/kept");
  ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), work + "/sub"));
  ASSERT_TRUE(QFile::link(QStringLiteral("kept"), work + "/inner"));  // a link that stays inside is used
  TZLBArchive z;
  z.ExtractWithPath = true;
  QStringList logged;
  z.OnErrorLogged = [&](const QString& m) { logged << m; };
  ASSERT_TRUE(z.OpenArchive(a));
  z.ExtractFiles(work);
  EXPECT_EQ(logged, (QStringList{"Invalid file name in the archive (sub\\x.txt)",
                                 "Invalid file name in the archive (sub\\deeper\\y.txt)"}));
  // Neither refused entry may reach the folder the escaping link points at.
  EXPECT_TRUE(QDir(s.dir.file("outside")).isEmpty());
  EXPECT_EQ(ReadFile(work + "/real/ok.txt"), s.contents[1]);
  EXPECT_EQ(ReadFile(work + "/kept/z.txt"), s.contents[1]);
}

TEST(ZLBArchive, AddingToAnArchiveKeepsOldEntriesAndLogsDuplicates) {
  Sample s;
  const QString a = Build(s, s.dir.file("grow.mqp"));
  s.add("more.txt", TextBytes(3000, 5));
  const QString again = s.dir.file("other/notes.txt");
  WriteFile(again, "second notes");
  TZLBArchive z;
  z.CompressionLevel = fcMaximum;
  QStringList logged;
  z.OnErrorLogged = [&](const QString& m) { logged << m; };
  ASSERT_TRUE(z.OpenArchive(a));
  // more.txt is new. "again" has the bare name notes.txt and is logged as a duplicate, yet still
  // appended. The missing file is logged, and the folder is dropped without a message. Entries are
  // appended in list order, so more.txt becomes index 3 and the second notes.txt index 4.
  QStringList list = {s.paths[3], again, s.dir.file("src/missing.jpg"), s.dir.file("src")};
  ASSERT_TRUE(z.AddFiles(list));
  EXPECT_EQ(logged, (QStringList{again + " already exists in the archive",
                                 "Unable to open file (" + s.dir.file("src/missing.jpg") + ")"}));
  const Listing l = ReadWithPython(a);
  ASSERT_TRUE(l.ok) << l.error.toStdString();
  ASSERT_EQ(l.count, 5);  // the folder was dropped: RecursePaths is clear
  EXPECT_EQ(l.entries[3][0], "more.txt");
  EXPECT_EQ(l.entries[4][0], "notes.txt");
  z.ExtractFiles(s.dir.file("ex"));
  EXPECT_EQ(ReadFile(s.dir.file("ex/notes.txt")), QByteArray("second notes"));  // the later entry wins
  EXPECT_EQ(ReadFile(s.dir.file("ex/photo.jpg")), s.contents[0]);
}

namespace {
// Points every temporary into a folder that does not exist, so the add cannot write its new
// archive.
class FailingTemp : public TZLBArchive {
 protected:
  QString MakeTempFileName() override { return QStringLiteral("/nonexistent-folder/ZLBtemp"); }
};
}  // namespace

TEST(ZLBArchive, FailedAddLeavesTheArchiveAndNoTemporaryFiles) {
  Sample s;
  QDir().mkpath(s.dir.file("keep"));
  const QString a = Build(s, s.dir.file("keep/keep.mqp"));
  const QByteArray before = ReadFile(a);
  FailingTemp z;
  ASSERT_TRUE(z.OpenArchive(a));
  QStringList list = {s.paths[1]};
  EXPECT_FALSE(z.AddFiles(list));
  EXPECT_FALSE(z.LastError().isEmpty());
  // A failed add leaves the archive's bytes unchanged and leaves no stray file beside it.
  EXPECT_EQ(ReadFile(a), before);
  EXPECT_EQ(QDir(s.dir.file("keep")).entryList(QDir::Files), QStringList{"keep.mqp"});

  // A normal add leaves only the archive behind, also for a buffer file of a large entry.
  const QString big = s.dir.file("src/big.txt");
  // 4096 bytes over kZLBMemoryLimit, so this entry is packed through a buffer file rather than in
  // memory.
  WriteFile(big, TextBytes(int(kZLBMemoryLimit) + 4096, 3));
  TZLBArchive ok;
  ok.CompressionLevel = fcFastest;
  ASSERT_TRUE(ok.OpenArchive(a));
  QStringList l2 = {big};
  ASSERT_TRUE(ok.AddFiles(l2));
  EXPECT_EQ(QDir(s.dir.file("keep")).entryList(QDir::Files), QStringList{"keep.mqp"});
  const Listing l = ReadWithPython(a);
  ASSERT_TRUE(l.ok) << l.error.toStdString();
  EXPECT_EQ(l.entries.last()[8], Sha(ReadFile(big)));
  EXPECT_EQ(l.entries.last()[6], "0");
}

TEST(ZLBArchive, ParallelPackingWritesTheSerialBytes) {
  Sample s;
  for (int i = 0; i < 12; ++i)
    s.add(QStringLiteral("f%1.bin").arg(i), i % 2 ? RandomBytes(3000 + i, quint32(i + 1)) : TextBytes(7000 + i, i));
  const QByteArray serial = ReadFile(Build(s, s.dir.file("serial.mqp"), fcMaximum, false));
  const QByteArray parallel = ReadFile(Build(s, s.dir.file("parallel.mqp"), fcMaximum, true));
  EXPECT_EQ(serial, parallel);
}

TEST(ZLBArchive, EmptyArchiveAndStateErrors) {
  TempFolder dir;
  const QString a = dir.file("empty.mqp");
  TZLBArchive z;
  EXPECT_THROW(z.GetFileCount(), EZLBError);
  QStringList none;
  // Throws because no archive has been created or opened. Right after CreateArchive, the same call
  // with an empty list succeeds and writes a zero-entry archive the Python reader accepts.
  EXPECT_THROW(z.AddFiles(none), EZLBError);
  z.CreateArchive(a);
  EXPECT_FALSE(QFileInfo::exists(a));  // nothing written until files are added
  ASSERT_TRUE(z.AddFiles(none));
  EXPECT_EQ(z.GetFileCount(), 0);
  TZLBEntry e;
  // Index 0 is out of range in an archive with no entries.
  EXPECT_THROW(z.GetFileEntry(0, e), EZLBError);
  const Listing l = ReadWithPython(a);
  ASSERT_TRUE(l.ok) << l.error.toStdString();
  EXPECT_EQ(l.count, 0);
  // Over a file that is there: refused, and closed, so no later add can
  // replace that file with an archive.
  WriteFile(dir.file("theirs.txt"), "not an archive");
  try {
    z.CreateArchive(dir.file("theirs.txt"));
    FAIL();
  } catch (const EZLBError& err) {
    EXPECT_EQ(err.text, QStringLiteral("File already exists"));
  }
  // The refused create also closes the archive, which is why the following AddFiles throws.
  EXPECT_TRUE(z.ArchivePath().isEmpty());
  QStringList more = {a};
  EXPECT_THROW(z.AddFiles(more), EZLBError);
  EXPECT_EQ(ReadFile(dir.file("theirs.txt")), "not an archive");
}

TEST(ZLBArchive, ProgressReportsEachStep) {
  Sample s;
  TZLBArchive z;
  QStringList msgs;
  QList<int> pcts;
  z.OnProgress = [&](const QString& m, int p) {
    msgs << m;
    pcts << p;
  };
  const QString a = s.dir.file("p.mqp");
  z.CreateArchive(a);
  QStringList list = s.paths;
  ASSERT_TRUE(z.AddFiles(list));
  EXPECT_TRUE(msgs.contains("Updating " + s.paths[1]));
  EXPECT_TRUE(msgs.contains("Writing archive registry"));
  msgs.clear();
  pcts.clear();
  z.OpenArchive(a);
  EXPECT_TRUE(msgs.contains("Extracting archive registry"));
  // Opening ends with a report whose text is the archive path and whose percent is 0.
  EXPECT_EQ(msgs.last(), a);  // end of the step
  EXPECT_EQ(pcts.last(), 0);
  msgs.clear();
  pcts.clear();
  z.ExtractFiles(s.dir.file("pout"));
  const qsizetype i = msgs.lastIndexOf("Extracting notes.txt");
  ASSERT_GE(i, 0);
  // The last report for notes.txt must read 100.
  EXPECT_EQ(pcts[i], 100);
  EXPECT_EQ(msgs.last(), a);
  for (int p : pcts) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
}

TEST(ZLBArchive, FilesOfTwoGigabytesAreRefusedNotWrapped) {
  TempFolder dir;
  const QString huge = dir.file("huge.avi");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2^31 bytes is one past the largest signed 32-bit value, so the size cannot fit the int32
    // size fields of a record.
    ASSERT_TRUE(f.resize(qint64(1) << 31));  // sparse: no data written
  }
  WriteFile(dir.file("small.txt"), "small");
  TZLBArchive z;
  QStringList logged;
  z.OnErrorLogged = [&](const QString& m) { logged << m; };
  z.CreateArchive(dir.file("big.mqp"));
  QStringList list = {huge, dir.file("small.txt")};
  ASSERT_TRUE(z.AddFiles(list));
  EXPECT_EQ(logged, QStringList{"File too large for the archive (" + huge + ")"});
  // Only small.txt is stored. The huge file is refused and logged, not wrapped to a negative size.
  EXPECT_EQ(z.GetFileCount(), 1);
  // Removed here so the two-gigabyte file does not outlive the test.
  QFile::remove(huge);
}

namespace {
// Records the names of the temporaries the archive makes beside its file.
class WatchedTemp : public TZLBArchive {
 public:
  QStringList made;

 protected:
  // Keeps the base class's name and only records it, so the archive works as usual.
  QString MakeTempFileName() override {
    const QString n = TZLBArchive::MakeTempFileName();
    made << n;
    return n;
  }
};
}  // namespace

// The temporaries beside the user's file have hidden names, as the other
// writers' do, so a folder view never shows them while a save runs.
TEST(ZLBArchive, TemporariesBesideTheFileAreHidden) {
  Sample s;
  QDir().mkpath(s.dir.file("keep"));
  const QString a = Build(s, s.dir.file("keep/keep.mqp"));
  const QString big = s.dir.file("src/big.txt");
  WriteFile(big, TextBytes(int(kZLBMemoryLimit) + 4096, 3));  // a buffer file as well
  WatchedTemp z;
  z.CompressionLevel = fcFastest;
  ASSERT_TRUE(z.OpenArchive(a));
  QStringList list = {big};
  ASSERT_TRUE(z.AddFiles(list));
  // At least two temporaries are expected: one for the rewritten archive and the buffer file for
  // the large entry. Each must sit in the archive's own folder with a name starting ".mqtmp".
  ASSERT_GE(z.made.size(), 2);
  for (const QString& n : z.made) {
    EXPECT_EQ(QFileInfo(n).absolutePath(), s.dir.file("keep"));
    EXPECT_TRUE(QFileInfo(n).fileName().startsWith(".mqtmp")) << n.toStdString();
  }
}
