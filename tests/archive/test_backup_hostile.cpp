// Damaged and hostile archives: an error each, nothing outside the
// destination, no crash, hang or unbounded allocation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <climits>

#include <sys/stat.h>

#include "ArchiveTestUtil.h"
#include "archive/backup.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

using namespace arctest;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

struct Outcome {
  bool ok = false;
  int32_t reported = 0;  // the code given to OnError, 0 for none
  QString failure;
  QStringList files;       // below the destination
  QStringList outside;     // in the folder around it, besides the destination and the archive
  QStringList refused;
};

Outcome RestoreBytes(const QByteArray& bytes, bool fullPath = false, mq::TRestoreMode mode = mq::rmAll) {
  TempFolder t;
  const QString arc = t.file("h.cab");
  EXPECT_TRUE(WriteFile(arc, bytes));
  QDir().mkpath(t.file("dest/inner"));
  mq::TBackupFile cab;
  cab.Threads = 1;
  cab.RestoreFullPath = fullPath;
  cab.RestoreMode = mode;
  Outcome o;
  int needDisk = 0;
  cab.OnNeedDisk = [&](mq::TBackupFile&, uint16_t, bool&) { ++needDisk; };
  cab.OnError = [&](mq::TBackupFile&, int32_t code, const QString& text) {
    EXPECT_EQ(o.reported, 0) << "reported twice";
    // Code 1 is told as the fault it stands for in a restore.
    if (code == mq::errReadFile)
      EXPECT_TRUE(text == "File not restored" || text == "Cannot write file" ||
                  text.startsWith("Cannot read archive: it ends inside its data"))
          << text.toStdString();
    else
      EXPECT_EQ(text, mq::BackupErrorMessage(code));
    o.reported = code;
  };
  o.ok = cab.Restore(arc, t.file("dest/inner"));
  o.failure = cab.FailureText();
  o.refused = cab.RefusedNames();
  o.files = FilesBelow(t.file("dest/inner"));
  for (const QString& f : FilesBelow(t.path()))
    if (!f.startsWith("dest/inner/") && f != "h.cab") o.outside << f;
  EXPECT_EQ(needDisk, 0);
  return o;
}

const QByteArray kGood = Header("Title", 5, 1) + Entry("c:\\ok.txt", 0x30000000, Segment({Block("hello")}));

}  // namespace

TEST(BackupHostile, Table) {
  QByteArray inflates16385 = Zlib(QByteArray(16385, 'z'));
  QByteArray badAdler = Zlib("some text");
  badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
  QByteArray cutStream = Zlib(QByteArray(3000, 'q')).left(8);  // no end within its bytes
  const QByteArray sig("EC2\0", 4);
  const QByteArray junkAfter = Zlib("hello") + "junk";
  struct Case {
    const char* what;
    QByteArray bytes;
    int32_t reported;   // expected OnError code
    QString failure;    // expected failure text
  };
  const std::vector<Case> cases = {
      {"huge title length", I32(INT32_MAX) + "x", 0, "Cannot read archive"},
      {"negative title length", I32(-5) + I32(0) + I32(0), 0, "Cannot read archive"},
      {"huge name length", Header() + I32(0x7FFFFFF0) + "abc", 0, "Invalid archive type"},
      {"name past the end", Header() + I32(100) + "abc", 0, "Invalid archive type"},
      {"count 16385", Header() + Entry("a", 0, sig + I32(16385) + QByteArray(16385, 'x') + I32(0)), 5, ""},
      {"count -16385", Header() + Entry("a", 0, sig + I32(-16385) + QByteArray(16385, 'x') + I32(0)), 5, ""},
      {"most negative count", Header() + Entry("a", 0, sig + I32(INT32_MIN) + I32(0)), 5, ""},
      {"huge count", Header() + Entry("a", 0, sig + I32(INT32_MAX) + I32(0)), 5, ""},
      {"stream inflating to 16385", Header() + Entry("a", 0, sig + I32(int32_t(inflates16385.size())) + inflates16385 + I32(0)),
       6, ""},
      {"bad Adler-32", Header() + Entry("a", 0, sig + I32(int32_t(badAdler.size())) + badAdler + I32(0)), 6, ""},
      {"stream without its end", Header() + Entry("a", 0, sig + I32(int32_t(cutStream.size())) + cutStream + I32(0)), 6,
       ""},
      {"junk after the stream", Header() + Entry("a", 0, sig + I32(int32_t(junkAfter.size())) + junkAfter + I32(0)) + I32(0),
       6, ""},
      {"bad signature", Header() + Entry("a", 0, QByteArray("EC3\0", 4) + I32(0)) + I32(0), 1, ""},
      {"block past the end", Header() + Entry("a", 0, sig + I32(-500) + "short"), 1, ""},
      {"volume record with a path", Header() + I32(14) + "NEXT:DISK/../x", 0, "Invalid archive type"},
      {"volume record too short", Header() + I32(11) + "NEXT:DISK00", 0, "Invalid archive type"},
      {"volume record with letters", Header() + I32(12) + "NEXT:DISK0a2", 0, "Invalid archive type"},
      {"no end marker", kGood, 0, "Invalid archive type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = RestoreBytes(c.bytes);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reported, c.reported);
    EXPECT_EQ(o.failure, c.failure);
    EXPECT_TRUE(o.outside.isEmpty()) << o.outside.join(",").toStdString();

    // ReadArchiveInfo reads the same bytes without crashing.
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("h.cab"), c.bytes));
    mq::TBackupFile info;
    info.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    QStringList ids;
    QString title;
    info.ReadArchiveInfo(t.file("h.cab"), &ids, title);
  }
}

// The same faults while the entry is skipped end the restore with the text
// of an invalid archive.
TEST(BackupHostile, FaultsWhileSkipping) {
  const QByteArray sig("EC2\0", 4);
  for (const QByteArray& seg : {sig + I32(16385) + QByteArray(16385, 'x') + I32(0), sig + I32(INT32_MIN) + I32(0),
                                QByteArray("EC3\0", 4) + I32(0), sig + I32(-500) + "short"}) {
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("dest/inner/a"), "present"));
    const QByteArray bytes = Header() + Entry("a", 0, seg) + I32(0);
    ASSERT_TRUE(WriteFile(t.file("h.cab"), bytes));
    mq::TBackupFile cab;
    cab.RestoreMode = mq::rmNoOverwrite;
    int reported = 0;
    cab.OnError = [&](mq::TBackupFile&, int32_t, const QString&) { ++reported; };
    EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("dest/inner")));
    EXPECT_EQ(cab.FailureText(), "Invalid archive type");
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(ReadFile(t.file("dest/inner/a")), "present");
  }
}

// A valid archive cut at every byte: never a success, never a crash.
TEST(BackupHostile, TruncatedEverywhere) {
  const QByteArray full = kGood + Entry("c:\\two.bin", 0, Segment({Raw("raw bytes"), Block(QByteArray(20000, 'x').left(16384))})) + I32(0);
  ASSERT_TRUE(RestoreBytes(full).ok);
  for (int len = 0; len < full.size(); ++len) {
    SCOPED_TRACE(len);
    const Outcome o = RestoreBytes(full.left(len));
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.reported != 0 || !o.failure.isEmpty());
    EXPECT_TRUE(o.outside.isEmpty());
  }
}

// An entry whose data are damaged or cut never takes a file's place: a file
// that was there stays as it was, a new one does not appear, and no
// temporary file is left. Entries read whole before the fault are in place,
// a replaced one with the mode it had.
TEST(BackupHostile, DamagedEntryLeavesTheFileItWouldReplace) {
  const QByteArray sig("EC2\0", 4);
  QByteArray badAdler = Zlib(QByteArray(5000, 'e'));
  badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
  const QByteArray good = Block(QByteArray(3000, 'g'));
  const struct {
    const char* what;
    QByteArray segment;
  } damaged[] = {
      {"bad Adler-32 after a good block", sig + good + I32(int32_t(badAdler.size())) + badAdler + I32(0)},
      {"block past the end", sig + good + I32(-500) + "short"},
      {"no terminator", sig + good},
      {"bad count", sig + good + I32(16385) + QByteArray(16385, 'x') + I32(0)},
  };
  const mode_t mask = mode_t(mq::StartUpUmask());
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("dest/a.txt"), "precious"));
    ASSERT_TRUE(WriteFile(t.file("dest/b.txt"), "old b"));
    ASSERT_EQ(::chmod(QFile::encodeName(t.file("dest/b.txt")).constData(), 0604), 0);
    const QByteArray bytes = Header() + Entry("c:\\b.txt", 0, Segment({Block("new b")})) +
                             Entry("c:\\n.txt", 0, Segment({Block("new n")})) + Entry("c:\\a.txt", 0, c.segment) +
                             Entry("c:\\z.txt", 0, c.segment) + I32(0);
    ASSERT_TRUE(WriteFile(t.file("h.cab"), bytes));
    mq::TBackupFile cab;
    cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("dest")));
    EXPECT_EQ(ReadFile(t.file("dest/a.txt")), "precious");
    EXPECT_EQ(ReadFile(t.file("dest/b.txt")), "new b");
    EXPECT_EQ(ReadFile(t.file("dest/n.txt")), "new n");
    EXPECT_EQ(QDir(t.file("dest")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"a.txt", "b.txt", "n.txt"}));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(t.file("dest/b.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ASSERT_EQ(::stat(QFile::encodeName(t.file("dest/n.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  }
}

// Cut anywhere, an archive leaves only whole files.
TEST(BackupHostile, CutArchiveLeavesOnlyWholeFiles) {
  const QByteArray two = QByteArray("raw bytes") + QByteArray(16384, 'x');
  const QByteArray full = kGood + Entry("c:\\two.bin", 0, Segment({Raw("raw bytes"), Block(QByteArray(16384, 'x'))})) + I32(0);
  for (int len = 0; len <= full.size(); ++len) {
    SCOPED_TRACE(len);
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("h.cab"), full.left(len)));
    QDir().mkpath(t.file("dest"));
    mq::TBackupFile cab;
    cab.Threads = 1;
    cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    cab.Restore(t.file("h.cab"), t.file("dest"));
    for (const QString& f : QDir(t.file("dest")).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (f == "ok.txt")
        EXPECT_EQ(ReadFile(t.file("dest/ok.txt")), "hello");
      else
        EXPECT_EQ(f, "two.bin");
      if (f == "two.bin") EXPECT_EQ(ReadFile(t.file("dest/two.bin")), two);
    }
  }
}

// Names that would leave the destination are refused and reported; the
// other entries still restore.
TEST(BackupHostile, NamesOutsideTheDestination) {
  struct Case {
    QByteArray name;
    bool fullPath;
    const char* lands;  // where the entry goes, or "" when it is refused
  };
  const Case cases[] = {
      {"../../x", false, "x"},    {"c:\\x\\..\\..\\y", false, "y"},
      {"..", false, ""},          {"a/..", false, ""},          {"c:\\x\\", false, ""},
      {"../../x", true, ""},      {"c:\\x\\..\\..\\y", true, ""}, {"/a/../../../y", true, ""},
      {"..", true, ""},           {"c:\\..\\y", true, ""},    {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + (c.fullPath ? " full" : " bare"));
    const QByteArray bytes = Header() + Entry(c.name, 0, Segment({Block("evil")})) +
                             Entry("c:\\fine.txt", 0, Segment({Block("fine")})) + I32(0);
    const Outcome o = RestoreBytes(bytes, c.fullPath);
    EXPECT_TRUE(o.outside.isEmpty()) << o.outside.join(",").toStdString();
    if (c.name.isEmpty()) {
      // A name length of 0 is the end marker: nothing after it is read.
      EXPECT_TRUE(o.files.isEmpty());
      continue;
    }
    if (*c.lands) {
      EXPECT_TRUE(o.ok);
      EXPECT_EQ(o.files, QStringList({"fine.txt", c.lands}));
      continue;
    }
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reported, 1);
    EXPECT_EQ(o.refused.size(), 1);
    EXPECT_EQ(o.files, QStringList{"fine.txt"});
  }
  // A drive-relative name with RestoreFullPath stays inside.
  const Outcome ok = RestoreBytes(Header() + Entry("c:\\x\\y\\z.txt", 0, Segment({Block("z")})) + I32(0), true);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.files, QStringList{"x/y/z.txt"});
}

// A link at the target or on the way is not followed.
TEST(BackupHostile, LinksAreNotFollowed) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("victim.txt"), "keep me"));
  QDir().mkpath(t.file("dest"));
  QDir().mkpath(t.file("outside"));
  ASSERT_TRUE(QFile::link(t.file("victim.txt"), t.file("dest/a.txt")));
  ASSERT_TRUE(QFile::link(t.file("outside"), t.file("dest/sub")));
  ASSERT_TRUE(WriteFile(t.file("h.cab"), Header() + Entry("c:\\a.txt", 0, Segment({Block("evil")})) +
                                             Entry("c:\\sub\\b.txt", 0, Segment({Block("evil")})) +
                                             Entry("c:\\c.txt", 0, Segment({Block("good")})) + I32(0)));
  for (bool fullPath : {false, true}) {
    mq::TBackupFile cab;
    cab.RestoreFullPath = fullPath;
    cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("dest")));
    EXPECT_EQ(ReadFile(t.file("victim.txt")), "keep me");
    EXPECT_TRUE(FilesBelow(t.file("outside")).isEmpty());
    EXPECT_EQ(ReadFile(t.file("dest/c.txt")), "good");
    EXPECT_FALSE(cab.RefusedNames().isEmpty());
  }
}

// A folder of the destination that links elsewhere carries neither the file
// nor any folder made for it out of the destination; a link that stays
// inside is fine.
TEST(BackupHostile, LinkedFolderCreatesNothingOutside) {
  TempFolder t;
  QDir().mkpath(t.file("d/real"));
  QDir().mkpath(t.file("outside"));
  ASSERT_TRUE(QFile::link("../outside", t.file("d/sub")));
  ASSERT_TRUE(QFile::link("real", t.file("d/inner")));
  ASSERT_TRUE(WriteFile(t.file("h.cab"), Header() + Entry("/sub/newdir/deep/x", 0, Segment({Block("evil")})) +
                                             Entry("c:\\sub\\y", 0, Segment({Block("evil")})) +
                                             Entry("/inner/new/z", 0, Segment({Block("inside")})) + I32(0)));
  mq::TBackupFile cab;
  cab.RestoreFullPath = true;
  cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
  EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("d")));
  EXPECT_TRUE(QDir(t.file("outside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
  EXPECT_EQ(ReadFile(t.file("d/real/new/z")), "inside");
  // Refused entries are named as the archive stores them.
  EXPECT_EQ(cab.RefusedNames(), QStringList({"/sub/newdir/deep/x", "c:\\sub\\y"}));
}

// A file-ID list whose blocks are damaged is an invalid archive (5) to
// ReadArchiveInfo, like one that is cut short.
TEST(BackupHostile, DamagedFileIdList) {
  QByteArray bad = Zlib("c:\\a.jpg\t1=2\r\n");
  bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
  const QByteArray sig("EC2\0", 4);
  for (const QByteArray& seg : {sig + I32(int32_t(bad.size())) + bad + I32(0), sig + I32(5) + "xxxxx" + I32(0)}) {
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("h.cab"), Header() + Entry("FILE:LIST", 0, seg) + I32(0)));
    mq::TBackupFile cab;
    int32_t code = 0;
    cab.OnError = [&](mq::TBackupFile&, int32_t c, const QString&) { code = c; };
    QStringList ids{"kept"};
    QString title;
    EXPECT_FALSE(cab.ReadArchiveInfo(t.file("h.cab"), &ids, title));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(ids, QStringList{"kept"});
  }
}

// The file-ID list gives one line for each file the archive holds: no more
// lines than the header counts, nor than whole entries follow the list in the
// file; entries beyond a volume record lie in the next volume.
TEST(BackupHostile, FileIdListGivesALineForEachFileHeld) {
  const QByteArray list = "a.jpg\t1=1\r\nb.jpg\t1=1\r\nc.jpg\t1=1\r\nd.jpg\t1=1\r\ne.jpg\t1=1\r\n";
  const QByteArray entry = Entry("/p/x.jpg", 0, Segment({Block("x")}));
  const QByteArray cut = Entry("/p/y.jpg", 0, QByteArray("EC2\0", 4) + I32(10) + "short");
  const struct {
    const char* what;
    int32_t count;
    QByteArray entries;
    int lines;
  } cases[] = {
      {"as written", 5, entry + entry + entry + entry + entry + I32(0), 5},
      {"a count far above the entries", 1000000, entry + entry + I32(0), 2},
      {"fewer counted than held", 2, entry + entry + entry + I32(0), 2},
      {"the last entry cut short", 5, entry + entry + cut, 2},
      {"the rest in the next volume", 5, entry + I32(12) + "NEXT:DISK002", 5},
      {"none counted", 0, entry + I32(0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("h.cab"), Header("Image Library", 5, c.count) +
                                               Entry("FILE:LIST", 0, Segment({Block(list)})) + c.entries));
    mq::TBackupFile cab;
    int32_t code = 0;
    cab.OnError = [&](mq::TBackupFile&, int32_t e, const QString&) { code = e; };
    QStringList ids{"kept"};
    QString title;
    EXPECT_TRUE(cab.ReadArchiveInfo(t.file("h.cab"), &ids, title));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ids, QString::fromLatin1(list).split("\r\n").mid(0, c.lines));
  }
}

// A file-ID list that never ends is cut off at a bound, not read into memory
// without limit; the restore of such an archive skips it.
TEST(BackupHostile, EndlessFileIdList) {
  TempFolder t;
  QFile f(t.file("h.cab"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Header() + I32(9) + "FILE:LIST" + I32(0) + QByteArray("EC2\0", 4));
  const QByteArray block = Block(QByteArray(16384, '\n'), 9);
  for (int i = 0; i < 4200; ++i) f.write(block);  // 68 MB of text
  f.write(I32(0) + I32(0));
  f.close();
  mq::TBackupFile cab;
  int32_t code = 0;
  cab.OnError = [&](mq::TBackupFile&, int32_t c, const QString&) { code = c; };
  QStringList ids{"kept"};
  QString title;
  EXPECT_FALSE(cab.ReadArchiveInfo(t.file("h.cab"), &ids, title));
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ids, QStringList{"kept"});
  EXPECT_TRUE(cab.Restore(t.file("h.cab"), t.file("dest")));
  EXPECT_TRUE(FilesBelow(t.file("dest")).isEmpty());
}
