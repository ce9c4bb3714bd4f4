// Restore and ReadArchiveInfo on archives made by the independent writer.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ArchiveTestUtil.h"
#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/DosDate.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace arctest;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

const QDateTime kWhen(QDate(2004, 5, 6), QTime(7, 8, 10), Qt::LocalTime);
const int32_t kDate = int32_t(mq::ToDosDateTime(kWhen));

// Writes an archive with the Python tool from a list of entries.
void PyWrite(const QString& archive, const QJsonArray& entries, const QString& title = "T", bool end = true) {
  QJsonObject spec{{"title", title}, {"total", 0}, {"entries", entries}, {"end", end}};
  const QString specFile = archive + ".json";
  ASSERT_TRUE(WriteFile(specFile, QJsonDocument(spec).toJson()));
  Tool({"write", archive, specFile});
}

QJsonObject PyEntry(const QString& name, const QByteArray& data, int level = 6, bool raw = false) {
  return QJsonObject{{"name", name}, {"date", kDate}, {"hex", QString::fromLatin1(data.toHex())},
                     {"level", level}, {"raw", raw}};
}

}  // namespace

// An archive from the independent writer restores byte for byte, with dates,
// events in order and empty files.
TEST(BackupReader, RestoresIndependentArchive) {
  TempFolder t;
  const QByteArray big = mqtest::RandomBytes(50000, 1) + QByteArray(30000, 'a');
  PyWrite(t.file("x.cab"), {PyEntry("c:\\pics\\big.bin", big, 9), PyEntry("c:\\pics\\raw.bin", big.left(20000), 6, true),
                            PyEntry("c:\\pics\\empty.txt", ""), PyEntry("/home/sam/text.txt", "hello")});
  TempFolder dest;
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  QStringList order;
  cab.OnRestoreFile = [&](mq::TBackupFile&, QString& name, int32_t fa, bool& doRestore) {
    order << "restore:" + name;
    EXPECT_EQ(fa, kDate);
    EXPECT_TRUE(doRestore);
  };
  cab.OnFileRestored = [&](mq::TBackupFile&, QString& name, std::unique_ptr<QFile>& f) {
    order << "restored:" + name;
    EXPECT_TRUE(f && f->isOpen());
  };
  ASSERT_TRUE(cab.Restore(t.file("x.cab"), dest.path()))  // no trailing slash
      << cab.FailureText().toStdString() << " " << cab.ErrorCode();
  EXPECT_EQ(ReadFile(dest.file("big.bin")), big);
  EXPECT_EQ(ReadFile(dest.file("raw.bin")), big.left(20000));
  EXPECT_TRUE(QFile::exists(dest.file("empty.txt")));
  EXPECT_EQ(ReadFile(dest.file("empty.txt")), "");
  EXPECT_EQ(ReadFile(dest.file("text.txt")), "hello");
  for (const char* f : {"big.bin", "empty.txt", "text.txt"})
    EXPECT_EQ(QFileInfo(dest.file(f)).lastModified(), kWhen) << f;
  EXPECT_EQ(order.size(), 8);
  EXPECT_EQ(order[0], "restore:" + dest.file("big.bin"));
  EXPECT_EQ(order[1], "restored:" + dest.file("big.bin"));
  // One progress per block plus one at each segment's end; no start event.
  int forBig = 0;
  for (const auto& [name, pct] : ev.progress) forBig += name == dest.file("big.bin");
  EXPECT_EQ(forBig, 5 + 1);
  EXPECT_EQ(ev.progress.back(), std::make_pair(QString(), 100));
  EXPECT_TRUE(ev.errors.empty());
}

// Targets: bare names, RestoreFullPath below the destination, an empty
// destination, and handlers that move a file.
TEST(BackupReader, Targets) {
  TempFolder t;
  PyWrite(t.file("x.cab"), {PyEntry("c:\\pics\\a.jpg", "A"), PyEntry("/home/sam/Sub/b.jpg", "B")});
  struct Case {
    bool fullPath;
    QStringList files;
  };
  for (const Case& c : {Case{false, {"a.jpg", "b.jpg"}}, Case{true, {"home/sam/Sub/b.jpg", "pics/a.jpg"}}}) {
    TempFolder dest;
    mq::TBackupFile cab;
    cab.RestoreFullPath = c.fullPath;
    ASSERT_TRUE(cab.Restore(t.file("x.cab"), dest.path() + "/"));
    EXPECT_EQ(FilesBelow(dest.path()), c.files);
  }
  {
    // Empty destination: the stored path, here relative to the current folder.
    TempFolder cwd;
    PyWrite(t.file("rel.cab"), {PyEntry("pics/r.jpg", "R")});
    QDir::setCurrent(cwd.path());
    mq::TBackupFile cab;
    ASSERT_TRUE(cab.Restore(t.file("rel.cab"), ""));
    QDir::setCurrent(QDir::rootPath());
    EXPECT_EQ(ReadFile(cwd.file("pics/r.jpg")), "R");
  }
  {
    TempFolder dest;
    mq::TBackupFile cab;
    cab.OnRestoreFile = [&](mq::TBackupFile&, QString& name, int32_t, bool&) {
      if (name.endsWith("a.jpg")) name = dest.file("moved/here/a2.jpg");
    };
    ASSERT_TRUE(cab.Restore(t.file("x.cab"), dest.path()));
    EXPECT_EQ(FilesBelow(dest.path()), QStringList({"b.jpg", "moved/here/a2.jpg"}));
  }
}

// Restore modes against a target that is missing, older, equal or newer.
TEST(BackupReader, RestoreModes) {
  TempFolder t;
  PyWrite(t.file("x.cab"), {PyEntry("c:\\f.txt", "archive")});
  enum Target { Missing, Older, Equal, Newer };
  struct Case {
    mq::TRestoreMode mode;
    bool restores[4];
  };
  const Case cases[] = {
      {mq::rmAll, {true, true, true, true}},
      {mq::rmNoOverwrite, {true, false, false, false}},
      {mq::rmNewer, {true, true, false, false}},
      {mq::rmExisting, {false, true, true, true}},
      {mq::rmExistingNewer, {false, true, false, false}},
  };
  for (const Case& c : cases) {
    for (int target = Missing; target <= Newer; ++target) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " target " << target);
      TempFolder dest;
      if (target != Missing) {
        ASSERT_TRUE(WriteFile(dest.file("f.txt"), "on disk"));
        SetTime(dest.file("f.txt"), kWhen.addSecs(target == Older ? -2 : target == Equal ? 0 : 2));
      }
      mq::TBackupFile cab;
      cab.RestoreMode = c.mode;
      bool decided = false;
      cab.OnRestoreFile = [&](mq::TBackupFile&, QString&, int32_t, bool& doRestore) { decided = doRestore; };
      ASSERT_TRUE(cab.Restore(t.file("x.cab"), dest.path()));
      EXPECT_EQ(decided, c.restores[target]);
      const QByteArray expect = c.restores[target] ? "archive" : (target == Missing ? "" : "on disk");
      EXPECT_EQ(ReadFile(dest.file("f.txt")), expect);
    }
  }
}

// Two entries with one bare name: the later wins with rmAll, the first with
// rmNoOverwrite.
TEST(BackupReader, SameBareName) {
  TempFolder t;
  PyWrite(t.file("x.cab"), {PyEntry("c:\\one\\a.jpg", "first"), PyEntry("c:\\two\\a.jpg", "second")});
  for (auto [mode, expect] : {std::pair{mq::rmAll, "second"}, std::pair{mq::rmNoOverwrite, "first"}}) {
    TempFolder dest;
    mq::TBackupFile cab;
    cab.RestoreMode = mode;
    ASSERT_TRUE(cab.Restore(t.file("x.cab"), dest.path()));
    EXPECT_EQ(ReadFile(dest.file("a.jpg")), expect);
  }
}

TEST(BackupReader, MissingArchiveAndInfo) {
  TempFolder t;
  mq::TBackupFile cab;
  Events ev;
  ev.Attach(cab);
  EXPECT_FALSE(cab.Restore(t.file("none.cab"), t.path()));
  QString title = "x";
  QStringList ids{"kept"};
  cab.ReadArchiveInfo(t.file("none.cab"), &ids, title);
  EXPECT_EQ(title, "");
  EXPECT_EQ(ids, QStringList{"kept"});
  EXPECT_TRUE(ev.progress.empty());
  EXPECT_TRUE(ev.errors.empty());

  PyWrite(t.file("x.cab"), {PyEntry("a", "1")}, "");
  title = "x";
  EXPECT_TRUE(cab.ReadArchiveInfo(t.file("x.cab"), nullptr, title));
  EXPECT_EQ(title, "");

  // An unreadable header: reported at once by ReadArchiveInfo, a failure text of Restore.
  ASSERT_TRUE(WriteFile(t.file("bad.cab"), "EC"));
  EXPECT_FALSE(cab.ReadArchiveInfo(t.file("bad.cab"), &ids, title));
  ASSERT_EQ(ev.errors.size(), 1u);
  EXPECT_EQ(ev.errors[0], std::make_pair(int32_t(5), QString("Invalid archive type")));
  EXPECT_FALSE(cab.Restore(t.file("bad.cab"), t.path()));
  EXPECT_EQ(cab.FailureText(), "Cannot read archive");
  EXPECT_EQ(ev.errors.size(), 1u);
}

// A file cut at a volume's end is whole only with its next part: when the
// user declines the next volume, or it is missing, the file of that name in
// the destination keeps its bytes and no fragment is left (nor a new one
// made where there was none).
TEST(BackupReader, RefusedVolumePromptStops) {
  TempFolder t;
  const QByteArray arc = Header() + Entry("c:\\a", kDate, Segment({Block("part one")})) + I32(12) + "NEXT:DISK002";
  ASSERT_TRUE(WriteFile(t.file("v.cab"), arc));
  ASSERT_TRUE(WriteFile(t.file("v.002"), Segment({Block(" and two")}) + I32(0)));
  for (bool usersFile : {true, false}) {
    SCOPED_TRACE(usersFile);
    mq::ScopedFakeDialogs dlg;
    dlg.fake.messageAnswers = {mq::MsgResult::Cancel};
    TempFolder dest;
    if (usersFile) ASSERT_TRUE(WriteFile(dest.file("a"), "the user's whole file"));
    mq::TBackupFile cab;
    EXPECT_FALSE(cab.Restore(t.file("v.cab"), dest.path()));
    EXPECT_EQ(dlg.fake.Messages(), QStringList{"Please insert disk 2 and click OK to continue."});
    EXPECT_EQ(FilesBelow(dest.path()), usersFile ? QStringList{"a"} : QStringList());
    if (usersFile) EXPECT_EQ(ReadFile(dest.file("a")), "the user's whole file");
    EXPECT_EQ(cab.ErrorCode(), 0);
  }
  {
    mq::ScopedFakeDialogs dlg;  // OK: the next part is appended
    TempFolder dest;
    mq::TBackupFile cab;
    EXPECT_TRUE(cab.Restore(t.file("v.cab"), dest.path()));
    EXPECT_EQ(ReadFile(dest.file("a")), "part one and two");
  }
  {
    // A handler that keeps saying go on while the volume is missing: bounded.
    QFile::remove(t.file("v.002"));
    TempFolder dest;
    mq::TBackupFile cab;
    int asked = 0;
    cab.OnNeedDisk = [&](mq::TBackupFile&, uint16_t, bool&) { ++asked; };
    ASSERT_TRUE(WriteFile(dest.file("a"), "the user's whole file"));
    EXPECT_FALSE(cab.Restore(t.file("v.cab"), dest.path()));
    EXPECT_EQ(FilesBelow(dest.path()), QStringList{"a"});
    EXPECT_EQ(ReadFile(dest.file("a")), "the user's whole file");
    EXPECT_GT(asked, 1);
    EXPECT_LE(asked, 1000);
    // The caller learns why, with the volume it looked for.
    EXPECT_TRUE(cab.FailureText().startsWith("Cannot read archive")) << cab.FailureText().toStdString();
    EXPECT_TRUE(cab.FailureText().contains(t.file("v.002"))) << cab.FailureText().toStdString();
  }
}

// A volume record names the volume that follows, and only that one: a
// volume naming itself, an earlier one, or one past the next is refused at
// its record, before any prompt, with the numbers in the failure text. The
// cut file leaves nothing behind, and a file that was there stays as it was.
TEST(BackupReader, AVolumeRecordNamesOnlyTheNextVolume) {
  struct Case {
    const char* what;
    std::vector<QByteArray> volumes;  // v.cab, v.002, ...: each ends with its record
    int prompts;                      // the disks asked for before the refusal
    QString failure;
  };
  const QByteArray first = Header() + Entry("c:\\a", kDate, Segment({Block("part one")}));
  const QByteArray more = Segment({Block(" and more")});
  const auto rec = [](const char* ddd) { return I32(12) + QByteArray("NEXT:DISK") + ddd; };
  const QString bad = "Invalid archive type: volume %1 of %2 names volume %3 as the next one, where only volume %4 "
                      "can follow";
  const Case cases[] = {
      {"the first names itself", {first + rec("001")}, 0, bad.arg(1).arg("v.cab").arg(1).arg(2)},
      {"the second names itself", {first + rec("002"), more + rec("002")}, 1, bad.arg(2).arg("v.002").arg(2).arg(3)},
      {"the first skips a number", {first + rec("003"), more + I32(0), more + I32(0)}, 0,
       bad.arg(1).arg("v.cab").arg(3).arg(2)},
      {"the third names the second", {first + rec("002"), more + rec("003"), more + rec("002")}, 2,
       bad.arg(3).arg("v.003").arg(2).arg(4)},
      {"the second names the first", {first + rec("002"), more + rec("001")}, 1,
       bad.arg(2).arg("v.002").arg(1).arg(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    for (size_t i = 0; i < c.volumes.size(); ++i)
      ASSERT_TRUE(WriteFile(t.file(i == 0 ? QString("v.cab") : QString("v.%1").arg(i + 1, 3, 10, QChar('0'))),
                            c.volumes[i]));
    TempFolder dest;
    ASSERT_TRUE(WriteFile(dest.file("a"), "there before"));
    mq::TBackupFile cab;
    std::vector<int> asked;
    // Goes on at every prompt; a reader that loops is stopped here.
    cab.OnNeedDisk = [&](mq::TBackupFile&, uint16_t disk, bool& go) {
      asked.push_back(disk);
      if (asked.size() > 10) go = false;
    };
    cab.OnError = [](mq::TBackupFile&, int32_t code, const QString&) { ADD_FAILURE() << code; };
    EXPECT_FALSE(cab.Restore(t.file("v.cab"), dest.path()));
    EXPECT_EQ(int(asked.size()), c.prompts);
    EXPECT_EQ(cab.FailureText(), QString(c.failure).replace("v.", t.file("v.")));
    EXPECT_EQ(ReadFile(dest.file("a")), "there before");
    EXPECT_EQ(FilesBelow(dest.path()), QStringList{"a"});
  }
  // Through the built-in prompt: one question for the second volume, one
  // OK, and then the refusal; nothing is asked again.
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("v.cab"), first + rec("002")));
  ASSERT_TRUE(WriteFile(t.file("v.002"), more + rec("002")));
  mq::ScopedFakeDialogs dlg;
  dlg.fake.messageAnswers = {mq::MsgResult::OK, mq::MsgResult::OK, mq::MsgResult::Cancel};
  TempFolder dest;
  mq::TBackupFile cab;
  EXPECT_FALSE(cab.Restore(t.file("v.cab"), dest.path()));
  EXPECT_EQ(dlg.fake.Messages(), QStringList{"Please insert disk 2 and click OK to continue."});
  EXPECT_TRUE(cab.FailureText().contains("names volume 2 as the next one")) << cab.FailureText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(dest.file("a")));
  EXPECT_EQ(FilesBelow(dest.path()), QStringList{});
}

// A stored date that is no valid DOS date leaves the file's own time.
TEST(BackupReader, InvalidDatesAreNotSet) {
  TempFolder t;
  const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
  for (int32_t date : {0, int32_t(0x01A00000) /* month 13 */, int32_t(0x0021C000) /* hour 24 */}) {
    ASSERT_TRUE(WriteFile(t.file("d.cab"), Header() + Entry("c:\\d.txt", date, Segment({Block("d")})) + I32(0)));
    TempFolder dest;
    mq::TBackupFile cab;
    ASSERT_TRUE(cab.Restore(t.file("d.cab"), dest.path()));
    EXPECT_EQ(ReadFile(dest.file("d.txt")), "d");
    EXPECT_GT(QFileInfo(dest.file("d.txt")).lastModified(), before) << date;
  }
}

// Totals above 2 GiB: the writer stores the measured size in the header's
// 32 bits without a sign, and the reader measures its progress against it.
TEST(BackupReader, TotalsAbove2GiB) {
  TempFolder t;
  const qint64 big = (qint64(5) << 29);  // 2.5 GiB, sparse
  {
    QFile f(t.file("sparse.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(big));
  }
  mq::TBackupFile w;
  w.Threads = 1;
  std::vector<int> written;
  w.OnProgress = [&](mq::TBackupFile&, const QString& name, int pct, bool& go) {
    written.push_back(pct);
    if (!name.isEmpty()) go = false;  // the header is out after the first piece
  };
  EXPECT_FALSE(w.Backup({t.file("sparse.bin")}, t.file("big.cab")));
  const QByteArray head = ReadFile(t.file("big.cab")).left(12);
  ASSERT_EQ(head.size(), 12);
  const uint32_t total = uint8_t(head[4]) | uint32_t(uint8_t(head[5])) << 8 | uint32_t(uint8_t(head[6])) << 16 |
                         uint32_t(uint8_t(head[7])) << 24;
  EXPECT_EQ(qint64(total), big);
  for (int p : written) EXPECT_TRUE(p >= 0 && p <= 100) << p;

  // 40 MiB of zeros against the 2.5 GiB total: 1 percent (a signed total
  // would give 0). Restored into the test's own folder.
  QFile::remove(t.file("sparse.bin"));
  std::vector<QByteArray> blocks(2560, Block(QByteArray(mq::kPieceSize, '\0'), 9));
  ASSERT_TRUE(WriteFile(t.file("p.cab"), Header("", int32_t(uint32_t(big)), 1) +
                                             Entry("c:\\zeros.bin", kDate, Segment(blocks)) + I32(0)));
  mq::TBackupFile r;
  r.Threads = 2;
  std::vector<int> seen;
  r.OnProgress = [&](mq::TBackupFile&, const QString&, int pct, bool&) { seen.push_back(pct); };
  EXPECT_TRUE(r.Restore(t.file("p.cab"), t.file("dest")));
  EXPECT_EQ(QFileInfo(t.file("dest/zeros.bin")).size(), qint64(2560) * mq::kPieceSize);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], 1);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
}

// A refused entry is named in the message with its reason, after "Cannot
// read file"; the other entries restore.
TEST(BackupReader, ARefusedEntryIsNamedWithItsReason) {
  struct Case {
    QByteArray name;
    bool fullPath;
    const char* reason;
  };
  const Case cases[] = {
      {"c:\\pics\\tab\there.jpg", false, "its name holds a control character"},
      {"c:\\pics\\line\nfeed.jpg", true, "its name holds a control character"},
      {"c:\\fold\ter\\x.jpg", true, "its folder's name holds a control character"},
      {"c:\\pics\\..", false, "it names no file"},
      {"c:\\..\\..\\x.jpg", true, "it would land outside the destination folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    TempFolder t;
    ASSERT_TRUE(WriteFile(t.file("h.cab"), Header() + Entry(c.name, kDate, Segment({Block("refused")})) +
                                               Entry("c:\\fine.txt", kDate, Segment({Block("fine")})) + I32(0)));
    mq::ScopedFakeDialogs dlg;
    mq::TBackupFile cab;
    cab.RestoreFullPath = c.fullPath;
    EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("dest")));
    EXPECT_EQ(ReadFile(t.file("dest/fine.txt")), "fine");
    ASSERT_EQ(dlg.fake.Messages().size(), 1);
    // The name is shown with its control characters made visible: the box
    // keeps its two lines.
    EXPECT_EQ(dlg.fake.Messages()[0],
              "File not restored\n" + mq::VisibleControls(QString::fromUtf8(c.name)) + ": " + c.reason);
    EXPECT_EQ(dlg.fake.Messages()[0].count(u'\n'), 1);
    EXPECT_EQ(cab.RefusedNames(), QStringList{QString::fromUtf8(c.name)});
  }
  // Several refused: the first is named, with the count.
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("h.cab"), Header() + Entry("c:\\a\tb", kDate, Segment({Block("1")})) +
                                             Entry("c:\\c\td", kDate, Segment({Block("2")})) + I32(0)));
  mq::ScopedFakeDialogs dlg;
  mq::TBackupFile cab;
  EXPECT_FALSE(cab.Restore(t.file("h.cab"), t.file("dest")));
  ASSERT_EQ(dlg.fake.Messages().size(), 1);
  EXPECT_EQ(dlg.fake.Messages()[0],
            "File not restored\nc:\\a<U+0009>b: its name holds a control character (2 entries refused in all)");
}

// A target that is there and is no regular file (a FIFO, a device, a link)
// is never replaced by the restored file, nor written into: the entry is
// refused with a message, the other entries restore. Everything lies in
// the test's own folder (a device node only where the test may make one).
TEST(BackupReader, ATargetThatIsNoRegularFileIsNeverReplaced) {
  TempFolder t;
  const QString dest = t.file("dest");
  ASSERT_TRUE(QDir().mkpath(dest));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dest + "/pipe").constData(), 0600), 0);
  // A device node needs root (CAP_MKNOD): elsewhere the device case is left
  // out, and "null" is restored as any new file is.
  const bool device = ::mknod(QFile::encodeName(dest + "/null").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (!device)
    std::fprintf(stderr, "The device case is left out: mknod: %s (a device node needs root)\n", std::strerror(errno));
  ASSERT_TRUE(WriteFile(t.file("elsewhere.txt"), "keep"));
  ASSERT_TRUE(QFile::link(t.file("elsewhere.txt"), dest + "/link"));
  const auto kind = [&](const QString& name) {
    struct stat st{};
    if (::lstat(QFile::encodeName(dest + "/" + name).constData(), &st) != 0) return 0u;
    return unsigned(st.st_mode & S_IFMT);
  };
  QByteArray bytes = Header();
  for (const char* n : {"c:\\pipe", "c:\\null", "c:\\link", "c:\\fine.txt"})
    bytes += Entry(n, kDate, Segment({Block(QByteArray("data of ") + n)}));
  bytes += I32(0);
  ASSERT_TRUE(WriteFile(t.file("h.cab"), bytes));
  for (int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    mq::ScopedFakeDialogs dlg;
    mq::TBackupFile cab;
    cab.Threads = threads;
    EXPECT_FALSE(cab.Restore(t.file("h.cab"), dest));
    EXPECT_EQ(kind("pipe"), unsigned(S_IFIFO));
    if (device) {
      struct stat st{};
      ASSERT_EQ(::lstat(QFile::encodeName(dest + "/null").constData(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode));
      EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    if (!device) {
      EXPECT_EQ(ReadFile(dest + "/null"), "data of c:\\null");
    }
    EXPECT_EQ(kind("link"), unsigned(S_IFLNK));
    EXPECT_EQ(ReadFile(t.file("elsewhere.txt")), "keep");
    EXPECT_EQ(ReadFile(dest + "/fine.txt"), "data of c:\\fine.txt");
    QStringList refused = {"c:\\pipe", "c:\\link"};
    if (device) refused.insert(1, "c:\\null");
    EXPECT_EQ(cab.RefusedNames(), refused);
    ASSERT_EQ(dlg.fake.Messages().size(), 1);
    EXPECT_TRUE(dlg.fake.Messages()[0].startsWith(
        "File not restored\nc:\\pipe: " + dest + "/pipe is a FIFO, which a restored file never replaces"))
        << dlg.fake.Messages()[0].toStdString();
  }
  // One that takes the target's place while the entry is read (here: from
  // the handler of the restored file) stays too.
  mq::ScopedFakeDialogs dlg;
  mq::TBackupFile cab;
  cab.OnFileRestored = [&](mq::TBackupFile&, QString& name, std::unique_ptr<QFile>&) {
    if (name.endsWith("fine.txt")) {
      QFile::remove(name);
      ::mkfifo(QFile::encodeName(name).constData(), 0600);
    }
  };
  EXPECT_FALSE(cab.Restore(t.file("h.cab"), dest));
  EXPECT_EQ(kind("fine.txt"), unsigned(S_IFIFO));
  EXPECT_TRUE(cab.RefusedNames().contains("c:\\fine.txt"));
  const QStringList left = QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  // pipe, null (the device, or the restored file), link, fine.txt: no temporary file stays.
  EXPECT_EQ(left.size(), 4) << left.join(",").toStdString();
}
