#include "editors/library/ImageLibrary.h"
#include "editors/library/uImageLibrary.h"
#include "platform/Dialogs.h"
#include "platform/DosDate.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"
#include "platform/GradProgress.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace mq;

namespace {

const QLocale kC(QLocale::C);

uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
  return ToDosDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

QString ShortDate(int y, int mo, int d) { return QLocale::system().toString(QDate(y, mo, d), QLocale::ShortFormat); }

// ---------------------------------------------------------------- file-ID lines

struct IdCase {
  QString line;
  QString name;
  bool converted;
  QString bytes;
};

TEST(FileIDLine, NameDateAndBytes) {
  const QString dos = QString::number(Dos(2003, 7, 14, 18, 30, 10));
  const IdCase cases[] = {
      {"/home/ann/pics/sunset.jpg\t" + dos + "=12345", "sunset.jpg", true, "12345"},
      {"c:\\pics\\old.bmp\t" + dos + "=7", "old.bmp", true, "7"},
      {"plain.png\t" + dos + "=", "plain.png", true, ""},
      // everything after the first "=" stays as it is
      {"a.gif\t" + dos + "=12=34", "a.gif", true, "12=34"},
      // an "=" in the path comes before the tab: no number, no date, no size
      {"/pics/a=b.jpg\t" + dos + "=99", "a=b.jpg", false, ""},
      {"bad.jpg\tabc=5", "bad.jpg", false, ""},
      {"neg.jpg\t-1=5", "neg.jpg", false, ""},
      // dates after 2043 arrive as negative numbers: the same 32 bits
      {"late.jpg\t" + QString::number(int32_t(Dos(2003, 7, 14, 18, 30, 10) | 0x80000000u)) + "=3", "late.jpg", true, "3"},
      // month 15 does not convert
      {"month.jpg\t" + QString::number((23u << 25) | (15u << 21) | (1u << 16)) + "=5", "month.jpg", false, ""},
      {"notab.jpg", "notab.jpg", false, ""},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const TLibraryRow r = ParseFileIDLine(c.line, kC);
    EXPECT_EQ(r.Filename, c.name);
    EXPECT_EQ(r.Converted, c.converted);
    EXPECT_EQ(r.Bytes, c.bytes);
    if (c.converted)
      EXPECT_EQ(r.Date, kC.toString(QDate(c.name == "late.jpg" ? 2003 + 64 : 2003, 7, 14), QLocale::ShortFormat));
    else
      EXPECT_TRUE(r.Date.isEmpty());
  }
}

TEST(FileIDLine, BadLineDoesNotStopTheOthers) {
  const QString dos = QString::number(Dos(2010, 1, 2, 3, 4, 6));
  const auto rows = ParseFileIDList({"x\tjunk=1", "/a/y.jpg\t" + dos + "=2"}, kC);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].Converted);
  EXPECT_EQ(rows[1].Filename, "y.jpg");
  EXPECT_EQ(rows[1].Bytes, "2");
}

TEST(BackupList, SortedWithoutCaseAndEachFileOnce) {
  mqtest::TempFolder t;
  for (const char* n : {"b.jpg", "A.jpg", "a.JPG", "c.jpg"}) mqtest::WriteFile(t.file(n), n);
  ASSERT_TRUE(QFile::link(t.file("b.jpg"), t.file("link.jpg")));
  const QStringList in = {t.file("b.jpg"), t.file("A.jpg"), t.file("b.jpg"), t.file("c.jpg"), t.file("a.JPG"),
                          t.file("link.jpg")};
  // Names in other capitals are other files and stay; another name of the
  // same file, or the same name twice, counts once.
  EXPECT_EQ(LibraryBackupList(in), QStringList({t.file("A.jpg"), t.file("a.JPG"), t.file("b.jpg"), t.file("c.jpg")}));
  EXPECT_TRUE(LibraryBackupList({}).isEmpty());
}

// A library holds one file of each bare name, whatever its capitals: a second
// one would overwrite the first when the library is extracted.
TEST(LibraryDrop, SecondFileOfOneNameIsRefused) {
  mqtest::TempFolder t;
  for (const char* n : {"Photo.jpg", "photo.JPG", "sub/photo.jpg", "other.png", "Other.PNG"})
    mqtest::WriteFile(t.file(n), n);
  ASSERT_TRUE(QFile::link(t.file("Photo.jpg"), t.file("sub/Photo.jpg")));
  QDir().mkpath(t.file("folder/photo.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("pipe.jpg")).constData(), 0600), 0);
  const struct {
    const char* what;
    QStringList listed, dropped, accepted, refused, notFiles = {};
  } cases[] = {
      {"capitals only", {t.file("Photo.jpg")}, {t.file("photo.JPG")}, {}, {t.file("photo.JPG")}},
      {"same name, other folder", {t.file("Photo.jpg")}, {t.file("sub/photo.jpg")}, {}, {t.file("sub/photo.jpg")}},
      {"both in one drop", {}, {t.file("other.png"), t.file("Other.PNG")}, {t.file("other.png")}, {t.file("Other.PNG")}},
      {"the same file again", {t.file("Photo.jpg")}, {t.file("Photo.jpg")}, {t.file("Photo.jpg")}, {}},
      {"another name of the same file", {t.file("Photo.jpg")}, {t.file("sub/Photo.jpg")}, {t.file("sub/Photo.jpg")}, {}},
      // What cannot be packed is refused at the drop, with the reason.
      {"a folder is no file of the library", {t.file("Photo.jpg")}, {t.file("folder/photo.jpg"), t.file("other.png")},
       {t.file("other.png")}, {}, {t.file("folder/photo.jpg") + " (a folder, not a file)"}},
      {"a FIFO", {}, {t.file("pipe.jpg")}, {}, {}, {t.file("pipe.jpg") + " (not a regular file)"}},
      {"a file that is gone", {}, {t.file("gone.jpg")}, {}, {}, {t.file("gone.jpg") + " (No such file or directory)"}},
      {"other names", {t.file("Photo.jpg")}, {t.file("other.png")}, {t.file("other.png")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TLibraryDrop d = SortLibraryDrop(c.listed, c.dropped);
    EXPECT_EQ(d.accepted, c.accepted);
    EXPECT_EQ(d.refused, c.refused);
    EXPECT_EQ(d.notFiles, c.notFiles);
  }
}

TEST(ExtractionFolder, EndsWithSeparator) {
  EXPECT_EQ(ExtractionFolder("/tmp/out"), "/tmp/out/");
  EXPECT_EQ(ExtractionFolder("/tmp/out/"), "/tmp/out/");
}

// A failed creation leaves the library that was there before untouched, and
// no temporary file behind.
TEST(CreateLibraryFile, FailureKeepsTheOldLibrary) {
  mqtest::TempFolder t;
  ScopedFakeDialogs dlg;
  mqtest::WriteFile(t.file("pic.jpg"), mqtest::RandomBytes(50000, 1));
  mqtest::WriteFile(t.file("old.qlx"), "old library");
  TBackupFile buf;
  ConfigureLibraryArchive(buf);
  buf.OnProgress = [](TBackupFile&, const QString&, TPercentage p, bool& go) {
    if (p > 0) go = false;
  };
  EXPECT_FALSE(CreateLibraryFile(buf, {t.file("pic.jpg")}, t.file("old.qlx")));
  EXPECT_EQ(mqtest::ReadFile(t.file("old.qlx")), "old library");
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  TBackupFile ok;
  ConfigureLibraryArchive(ok);
  EXPECT_TRUE(CreateLibraryFile(ok, {t.file("pic.jpg")}, t.file("old.qlx")));
  QStringList ids;
  QString title;
  EXPECT_TRUE(ok.ReadArchiveInfo(t.file("old.qlx"), &ids, title));
  EXPECT_EQ(title, "Image Library");
  EXPECT_EQ(ids.size(), 1);
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A listed entry that cannot be packed fails the save with a message naming
// it, and the library that was there stays byte for byte: the same table of
// entries the drop refuses, met at Save because they changed after the drop.
TEST(CreateLibraryFile, AListedEntryThatCannotBePackedFailsTheSave) {
  const struct {
    const char* what;
    std::function<void(const QString&)> make;  // turns the listed file into what Save meets
    const char* reason;
  } cases[] = {
      {"deleted before Save", [](const QString& p) { QFile::remove(p); }, "No such file or directory"},
      {"a folder now", [](const QString& p) { QFile::remove(p), QDir().mkpath(p); }, "a folder, not a file"},
      {"a FIFO now", [](const QString& p) { QFile::remove(p), ::mkfifo(QFile::encodeName(p).constData(), 0600); },
       "not a regular file"},
      {"a dangling link now", [](const QString& p) { QFile::remove(p), QFile::link(p + ".none", p); },
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mqtest::TempFolder t;
    ScopedFakeDialogs dlg;
    mqtest::WriteFile(t.file("a.jpg"), mqtest::RandomBytes(5000, 1));
    mqtest::WriteFile(t.file("b.jpg"), mqtest::RandomBytes(5000, 2));
    mqtest::WriteFile(t.file("old.qlx"), "old library");
    c.make(t.file("b.jpg"));
    TBackupFile buf;
    ConfigureLibraryArchive(buf);
    EXPECT_FALSE(CreateLibraryFile(buf, {t.file("a.jpg"), t.file("b.jpg")}, t.file("old.qlx")));
    EXPECT_EQ(mqtest::ReadFile(t.file("old.qlx")), "old library");
    ASSERT_EQ(dlg.fake.Messages().size(), 1);
    EXPECT_EQ(dlg.fake.Messages()[0], "Cannot read file\n" + t.file("b.jpg") + ": " + c.reason);
    const QStringList left = QDir(t.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& n : left) EXPECT_FALSE(n.startsWith('.')) << n.toStdString();  // no temporary library stays
  }
}

// The temporary library is this process's recorded temporary from the start:
// what the signal path removes while a save runs is all there is, and the
// user's folder holds only what it held before.
TEST(CreateLibraryFile, TemporaryIsRecordedWhileTheSaveRuns) {
  mqtest::TempFolder t;
  ScopedFakeDialogs dlg;
  mqtest::WriteFile(t.file("pic.jpg"), mqtest::RandomBytes(100000, 5));
  mqtest::WriteFile(t.file("old.qlx"), "old library");
  TBackupFile buf;
  ConfigureLibraryArchive(buf);
  buf.Threads = 1;
  QStringList during, afterRemoval;
  buf.OnProgress = [&](TBackupFile&, const QString&, TPercentage p, bool& go) {
    if (p <= 0 || !during.isEmpty()) return;
    during = QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    RemoveOwnTemporaries();  // what the signal path does before the process ends
    afterRemoval = QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    go = false;
  };
  EXPECT_FALSE(CreateLibraryFile(buf, {t.file("pic.jpg")}, t.file("old.qlx")));
  EXPECT_EQ(during.size(), 3) << during.join(' ').toStdString();  // the temporary was there
  EXPECT_EQ(afterRemoval, QStringList({"old.qlx", "pic.jpg"}));
  EXPECT_EQ(mqtest::ReadFile(t.file("old.qlx")), "old library");
  EXPECT_TRUE(QDir(TempDir()).entryList({"FID*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A save ended by a signal, in a process of its own: SIGTERM leaves nothing
// behind; what SIGKILL leaves goes at the next start.
TEST(CreateLibraryFile, SaveEndedBySignalLeavesNothingForLong) {
  for (const char* sig : {"TERM", "KILL"}) {
    SCOPED_TRACE(sig);
    mqtest::TempFolder t;
    mqtest::WriteFile(t.file("pic.jpg"), mqtest::RandomBytes(200000, 6));
    mqtest::WriteFile(t.file("old.qlx"), "old library");
    QProcess child;
    child.start(QStringLiteral(MQ_LIBRARY_HELPER), {sig, t.file("old.qlx"), t.file("pic.jpg")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    const QStringList left = QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (QByteArray(sig) == "TERM") {
      EXPECT_EQ(left, QStringList({"old.qlx", "pic.jpg"}));
    } else {
      EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();  // the kill left the temporary
      EXPECT_GE(SweepStaleTemporaries(), 1);                       // the next start
      EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"old.qlx", "pic.jpg"}));
    }
    EXPECT_EQ(mqtest::ReadFile(t.file("old.qlx")), "old library");
    EXPECT_TRUE(QDir(TempDir()).entryList({"FID*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

// ---------------------------------------------------------------- the form

// Reads an archive's title and its first entry (the file-ID list) with Python's
// own struct and zlib, so our writer is not checked with our reader.
const char* kReadIds = R"PY(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
p = 0
def i32():
    global p
    v = struct.unpack_from('<i', d, p)[0]; p += 4; return v
n = i32(); title = d[p:p+n]; p += n
total = i32(); count = i32()
n = i32(); name = d[p:p+n]; p += n
date = i32()
assert d[p:p+4] == b'EC2\0'; p += 4
text = b''
while True:
    n = i32()
    if n == 0: break
    if n > 0: text += zlib.decompress(d[p:p+n]); p += n
    else: text += d[p:p-n]; p -= n
sys.stdout.write(title.decode() + '|' + str(count) + '|' + name.decode() + '\n')
sys.stdout.write(text.decode())
)PY";

class ImageLibraryForm : public ::testing::Test {
 protected:
  ScopedFakeDialogs dlg;
  mqtest::TempFolder t;
  TfrmImageLibrary form;

  QString pic(const QString& name, int size = 3000, quint32 seed = 7) {
    const QString p = t.file("src/" + name);
    mqtest::WriteFile(p, mqtest::RandomBytes(size, seed));
    return p;
  }
  QStringList messages() const { return dlg.fake.Messages(); }
  QString cell(int row, int col) const { return form.lvFiles->topLevelItem(row)->text(col); }
};

TEST_F(ImageLibraryForm, SaveSortsOnceAndListsTheNewLibrary) {
  const QString b = pic("b.jpg", 4000, 1), a = pic("A.png", 2500, 2);
  form.JvDragDrop1Drop({b, a});
  form.JvDragDrop1Drop({b});  // dropped twice: listed twice, packed once
  EXPECT_EQ(form.CreateListPaths(), QStringList({b, a, b}));

  dlg.fake.saveAnswers.push_back(t.file("lib"));  // no extension: ".qlx" is added
  form.btnSaveClick();
  const QString lib = t.file("lib.qlx");
  ASSERT_TRUE(QFileInfo::exists(lib));
  EXPECT_EQ(form.LibraryFileName, lib);
  EXPECT_EQ(form.ActivePage(), "View");
  EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();

  const auto py = mqtest::RunPython(kReadIds, {lib});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  const QString out = QString::fromUtf8(py.out);
  EXPECT_EQ(out.section('\n', 0, 0), "Image Library|2|FILE:LIST");
  const QStringList lines = out.section('\n', 1).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << out.toStdString();
  // sorted by path without regard to case: A.png before b.jpg
  EXPECT_TRUE(lines[0].toLower().contains("/a.png\t"));
  EXPECT_TRUE(lines[1].toLower().contains("/b.jpg\t"));
  EXPECT_TRUE(lines[0].endsWith("=2500"));
  EXPECT_TRUE(lines[1].endsWith("=4000"));

  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 2);
  EXPECT_EQ(cell(0, 0).toLower(), "a.png");
  EXPECT_EQ(cell(0, 2), "2500");
  EXPECT_EQ(cell(1, 0), "b.jpg");
  EXPECT_EQ(cell(1, 2), "4000");
  const QDate today = QFileInfo(b).lastModified().date();
  EXPECT_EQ(cell(1, 1), ShortDate(today.year(), today.month(), today.day()));
}

// Saved over its own file, which is in the Create list too: the save fails
// with a message naming the library, and the old library stays whole.
TEST_F(ImageLibraryForm, SavedOverItselfFailsAndKeepsTheOldLibrary) {
  const QString a = pic("a.jpg", 3000, 1), b = pic("b.jpg", 5000, 2);
  form.JvDragDrop1Drop({a});
  const QString lib = t.file("lib.qlx");
  dlg.fake.saveAnswers.push_back(lib);
  form.btnSaveClick();
  ASSERT_TRUE(QFileInfo::exists(lib));
  const QByteArray before = mqtest::ReadFile(lib);
  form.JvDragDrop1Drop({b, lib});
  dlg.fake.saveAnswers.push_back(lib);
  form.btnSaveClick();
  const QString said = messages().join("; ");
  EXPECT_TRUE(said.contains(lib + ": it is the library being saved")) << said.toStdString();
  EXPECT_TRUE(said.contains("Unable to create image library")) << said.toStdString();
  EXPECT_EQ(mqtest::ReadFile(lib), before);
  const auto py = mqtest::RunPython(kReadIds, {lib});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  const QString out = QString::fromUtf8(py.out);
  EXPECT_EQ(out.section('\n', 0, 0), "Image Library|1|FILE:LIST");
  const QStringList lines = out.section('\n', 1).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << out.toStdString();
  EXPECT_TRUE(lines[0].contains("/a.jpg\t")) << lines[0].toStdString();
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lib.qlx"});
}

// Two files whose names differ only in capitals: the second is refused with a
// message naming it; the library and its extraction hold the first whole.
TEST_F(ImageLibraryForm, SecondFileOfOneNameIsRefusedAndSaid) {
  const QString upper = pic("Photo.jpg", 3000, 1), lower = pic("photo.jpg", 4000, 2);
  form.JvDragDrop1Drop({upper, lower});
  EXPECT_EQ(form.CreateListPaths(), QStringList{upper});
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].startsWith("Not added, because a file of the same name")) << messages()[0].toStdString();
  EXPECT_TRUE(messages()[0].contains(lower));
  form.JvDragDrop1Drop({upper});  // the same file again is no clash
  EXPECT_EQ(form.CreateListPaths(), QStringList({upper, upper}));
  EXPECT_EQ(messages().size(), 1);

  dlg.fake.saveAnswers.push_back(t.file("l.qlx"));
  form.btnSaveClick();
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 1);
  EXPECT_EQ(cell(0, 2), "3000");
  QDir().mkpath(t.file("out"));
  dlg.fake.folderAnswers.push_back(t.file("out"));
  form.btnExtractClick();
  EXPECT_EQ(mqtest::ReadFile(t.file("out/photo.jpg")), mqtest::ReadFile(upper));
  EXPECT_EQ(messages().size(), 1) << messages().join("; ").toStdString();
}

// A dropped file that no extraction would restore under its own name fails
// the save, as any file the library would lack does: the old library stays,
// and a message names each such file with the archive's reason.
TEST_F(ImageLibraryForm, FilesLeftOutOfTheLibraryAreSaid) {
  const QString good = pic("good.jpg", 3000, 1), odd = pic("a\\b.jpg", 4000, 2), lf = pic("two\nlines.jpg", 10, 3);
  mqtest::WriteFile(t.file("l.qlx"), "the old library");
  form.JvDragDrop1Drop({good, odd, lf});
  dlg.fake.saveAnswers.push_back(t.file("l.qlx"));
  form.btnSaveClick();
  EXPECT_EQ(mqtest::ReadFile(t.file("l.qlx")), "the old library");
  EXPECT_EQ(form.CreateListPaths(), QStringList({good, odd, lf}));
  // One message: that the save failed, and each file with the archive's
  // reason; none of them is called unreadable.
  const QStringList all = messages();
  ASSERT_EQ(all.size(), 1) << all.join("; ").toStdString();
  const QString m = all[0];
  EXPECT_TRUE(m.startsWith("Unable to create image library\nThese files cannot go into a library:\n")) << m.toStdString();
  EXPECT_TRUE(m.contains(odd + ": left out of the archive: its name holds a \"\\\"")) << m.toStdString();
  EXPECT_TRUE(m.contains(VisibleControls(lf) + ": left out of the archive: its name holds a control character"))
      << m.toStdString();
  EXPECT_FALSE(m.contains("Cannot read")) << m.toStdString();
  EXPECT_EQ(m.count(u'\n'), 3);  // the two headings and one line for each
}

// Closing the window asks before it drops files that wait in the Create list;
// Cancel, and Yes with a cancelled save dialog, keep the window and the list.
TEST_F(ImageLibraryForm, ClosingAsksBeforeItDropsAnUnsavedList) {
  const QString a = pic("a.jpg");
  const struct {
    const char* what;
    bool drop;
    bool savedBefore;
    std::vector<MsgResult> answers;
    QString saveAs;  // the save dialog's answer, "" cancels it
    bool asked;
    bool closed;
  } cases[] = {
      {"nothing waits", false, false, {}, {}, false, true},
      {"saved already", true, true, {}, {}, false, true},
      {"Cancel", true, false, {MsgResult::Cancel}, {}, true, false},
      {"No", true, false, {MsgResult::No}, {}, true, true},
      {"Yes, save dialog cancelled", true, false, {MsgResult::Yes}, {}, true, false},
      {"Yes, saved", true, false, {MsgResult::Yes}, "closing.qlx", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmImageLibrary f;
    if (c.drop) f.JvDragDrop1Drop({a});
    if (c.savedBefore) {
      dlg.fake.saveAnswers.push_back(t.file("before.qlx"));
      f.btnSaveClick();
    }
    f.show();
    dlg.fake.calls.clear();
    dlg.fake.saveAnswers.clear();
    dlg.fake.messageAnswers.assign(c.answers.begin(), c.answers.end());
    if (!c.saveAs.isEmpty()) dlg.fake.saveAnswers.push_back(t.file(c.saveAs));
    f.close();
    const QStringList m = messages();
    EXPECT_EQ(!m.isEmpty() && m[0] == "The file list has changed do you wish to save first?", c.asked)
        << m.join("; ").toStdString();
    EXPECT_EQ(!f.isVisible(), c.closed);
    EXPECT_EQ(f.CreateListPaths(), c.drop ? QStringList{a} : QStringList{});
    if (!c.saveAs.isEmpty()) {
      EXPECT_TRUE(QFileInfo::exists(t.file(c.saveAs)));
    }
  }
}

// A folder dropped onto the window is refused with a message; a listed file
// deleted before Save fails the save, naming it, and keeps the old library
// and the Create list.
TEST_F(ImageLibraryForm, NothingListedIsLeftOutOfALibraryWithoutAWord) {
  const QString a = pic("a.jpg", 3000, 1), b = pic("b.jpg", 4000, 2);
  QDir().mkpath(t.file("src/holiday"));
  form.JvDragDrop1Drop({a, t.file("src/holiday"), b});
  EXPECT_EQ(form.CreateListPaths(), QStringList({a, b}));
  ASSERT_EQ(messages().size(), 1);
  EXPECT_EQ(messages()[0], "Not added, because only files can go into a library:\n" + t.file("src/holiday") +
                               " (a folder, not a file)");

  const QString lib = t.file("lib.qlx");
  mqtest::WriteFile(lib, "old library");
  QFile::remove(b);
  dlg.fake.saveAnswers.push_back(lib);
  form.btnSaveClick();
  EXPECT_EQ(mqtest::ReadFile(lib), "old library");
  ASSERT_EQ(messages().size(), 2) << messages().join("; ").toStdString();
  EXPECT_EQ(messages()[1], "Unable to create image library\nCannot read file\n" + b + ": No such file or directory");
  EXPECT_EQ(form.CreateListPaths(), QStringList({a, b}));
  EXPECT_TRUE(form.CreateListModified());
}

TEST_F(ImageLibraryForm, CancelledSaveDoesNothing) {
  form.JvDragDrop1Drop({pic("x.jpg")});
  form.LibraryFileName = "keep";
  form.btnSaveClick();  // no answer queued: cancelled
  EXPECT_EQ(form.LibraryFileName, "keep");
  EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ImageLibraryForm, FailedSaveSaysSoAndKeepsTheName) {
  form.JvDragDrop1Drop({pic("x.jpg")});
  const QString target = t.file("no/such/folder/lib.qlx");
  dlg.fake.saveAnswers.push_back(target);
  form.btnSaveClick();
  EXPECT_EQ(form.LibraryFileName, target);
  ASSERT_EQ(messages().size(), 1) << messages().join("; ").toStdString();
  EXPECT_EQ(messages()[0], "Unable to create image library\nCannot write to archive\n" + t.file("no/such/folder/lib.qlx") +
                               ": No such file or directory");
}

struct OpenCase {
  const char* what;
  bool makeFile;
  bool archive;
  bool fileIds;
  bool errorBox;  // the archive's own report comes first
};

TEST_F(ImageLibraryForm, LibrariesWithoutFileInformation) {
  const OpenCase cases[] = {
      {"missing file", false, false, false, false},
      {"not an archive", true, false, false, true},
      {"archive without file-ID list", true, true, false, false},
  };
  const QString p = pic("x.jpg");
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.fake.calls.clear();
    const QString lib = t.file(QString("case_%1.qlx").arg(c.what).replace(' ', '_'));
    if (c.makeFile && !c.archive) mqtest::WriteFile(lib, "this is no archive at all, just text");
    if (c.archive) {
      TBackupFile w;
      w.BackupTitle = "Image Library";
      w.SaveFileID = c.fileIds;
      ASSERT_TRUE(w.Backup({p}, lib));
    }
    form.lvFiles->addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    form.nbPageControl->setCurrentWidget(form.pageCreate);
    form.LoadImageLibrary(lib);
    EXPECT_EQ(form.LibraryFileName, lib);
    EXPECT_EQ(form.ActivePage(), "View");
    EXPECT_EQ(form.lvFiles->topLevelItemCount(), 0);
    const QStringList m = messages();
    ASSERT_EQ(m.size(), c.errorBox ? 2 : 1) << m.join("; ").toStdString();
    EXPECT_EQ(m.last(), "No extended file information in this Library");
    if (c.errorBox) {
      EXPECT_TRUE(dlg.fake.calls.front().type == MsgType::Error);
    }
  }
}

// A file dated after 2043: the archive stores its date as a negative 32-bit
// number, and the row still shows its date and size.
TEST_F(ImageLibraryForm, FilesDatedAfter2043ShowDateAndBytes) {
  const QString p = pic("future.jpg", 1234);
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2050, 6, 15), QTime(12, 0, 0)), QFileDevice::FileModificationTime));
  f.close();
  const QString lib = t.file("future.qlx");
  TBackupFile w;
  ConfigureLibraryArchive(w);
  ASSERT_TRUE(w.Backup({p}, lib));
  form.LoadImageLibrary(lib);
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 1);
  EXPECT_EQ(cell(0, 0), "future.jpg");
  EXPECT_EQ(cell(0, 1), ShortDate(2050, 6, 15));
  EXPECT_EQ(cell(0, 2), "1234");
  EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
}

// Little-endian pieces of a library written by hand, as a sender may write one.
QByteArray I32(int32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
  return b;
}
QByteArray RawEntry(const QByteArray& name, int32_t date, const QByteArray& data) {
  return I32(int32_t(name.size())) + name + I32(date) + QByteArray("EC2\0", 4) + I32(-int32_t(data.size())) + data +
         I32(0);
}

// Names as a received library's file list or a dropped file may hold them:
// every row shows them with their control characters made visible, and the
// files listed for a library are still the real ones.
const QString kControlNames[] = {"a\nb.jpg", "red\x1b[31mred.jpg", "bell\x07.png", QString::fromUtf8("x\u0085y.jpg"),
                                 QString::fromUtf8("gpj\u202e.exe")};

TEST_F(ImageLibraryForm, RowsShowTheControlCharactersOfTheirNames) {
  const int32_t dos = int32_t(Dos(2003, 7, 14, 18, 30, 10));
  QByteArray ids, entries;
  for (const QString& name : kControlNames) {
    const QByteArray stored = "c:\\pics\\" + name.toUtf8();
    ids += stored + '\t' + QByteArray::number(dos) + "=3\r\n";
    entries += RawEntry(stored, dos, "abc");
  }
  const qsizetype count = std::size(kControlNames) + 1;
  const QByteArray title = "Image Library";
  ASSERT_TRUE(mqtest::WriteFile(t.file("sent.qlx"), I32(int32_t(title.size())) + title +
                                                        I32(int32_t(ids.size() + 3 * (count - 1))) +
                                                        I32(int32_t(count)) + RawEntry("FILE:LIST", dos, ids) +
                                                        entries + I32(0)));
  form.LoadImageLibrary(t.file("sent.qlx"));
  EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), int(std::size(kControlNames)));
  for (int i = 0; i < int(std::size(kControlNames)); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell(i, 0), VisibleControls(kControlNames[i]));
    EXPECT_EQ(cell(i, 2), "3");
  }

  // Dropped files of such names, and a tab, which a file on disk may hold too.
  QStringList dropped;
  for (const QString& name : kControlNames) dropped << pic(name);
  dropped << pic("tab\tbed.jpg");
  form.JvDragDrop1Drop(dropped);
  EXPECT_EQ(form.CreateListPaths(), dropped);
  ASSERT_EQ(form.lvCreate->topLevelItemCount(), int(dropped.size()));
  for (int i = 0; i < int(dropped.size()); ++i)
    EXPECT_EQ(form.lvCreate->topLevelItem(i)->text(0), VisibleControls(dropped[i]));
  EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();

  // Refused, each is named in its message as the rows show it.
  const QString twin = t.file("other/A\nB.JPG"), folder = t.file("src/dir\x1b[2J");
  mqtest::WriteFile(twin, "x");
  QDir().mkpath(folder);
  form.JvDragDrop1Drop({twin, folder});
  ASSERT_EQ(messages().size(), 2);
  EXPECT_EQ(messages()[0], "Not added, because a file of the same name (in any capitals) is already in the list:\n" +
                               VisibleControls(twin));
  EXPECT_EQ(messages()[1], "Not added, because only files can go into a library:\n" + VisibleControls(folder) +
                               " (a folder, not a file)");
  EXPECT_EQ(form.CreateListPaths(), dropped);

  // Saved, the files whose names no extraction would restore are named,
  // one a line, each line whole: the first that fails the save, then all.
  dlg.fake.calls.clear();
  dlg.fake.saveAnswers.push_back(t.file("mine.qlx"));
  form.btnSaveClick();
  ASSERT_EQ(messages().size(), 1) << messages().join("; ").toStdString();
  const QStringList lines = messages()[0].split(u'\n');
  EXPECT_EQ(lines[0], "Unable to create image library");
  EXPECT_EQ(lines.value(1), "These files cannot go into a library:");
  EXPECT_EQ(lines.size(), 6) << messages()[0].toStdString();  // the four with a control character below 32
  EXPECT_EQ(lines.value(2), VisibleControls(dropped[0]) + ": left out of the archive: its name holds a control character");
  for (const QString& line : lines) EXPECT_EQ(VisibleControls(line), line);
  EXPECT_EQ(form.CreateListPaths(), dropped);
}

// Escape, as a user presses it, neither closes the editor nor loses the
// files waiting in the Create list.
TEST_F(ImageLibraryForm, EscapeKeepsTheWindowAndItsList) {
  const QString a = pic("a.jpg");
  form.JvDragDrop1Drop({a});
  bool closed = false;
  QObject::connect(&form, &QDialog::finished, [&closed] { closed = true; });
  form.show();
  QApplication::setActiveWindow(&form);
  QTest::keyClick(form.lvCreate, Qt::Key_Escape);
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.CreateListPaths(), QStringList{a});
}

TEST_F(ImageLibraryForm, NewKeepsTheCreateListAndForgetsTheLibrary) {
  const QString p = pic("x.jpg");
  form.JvDragDrop1Drop({p});
  form.LibraryFileName = t.file("some.qlx");
  form.btnNewClick();
  EXPECT_EQ(form.ActivePage(), "Create");
  EXPECT_TRUE(form.LibraryFileName.isEmpty());
  EXPECT_EQ(form.CreateListPaths(), QStringList{p});
  ASSERT_EQ(messages().size(), 1);
  EXPECT_EQ(messages()[0],
            "Please drag and drop files below to add them to your library\nand then press the save button to create");

  // Extract right after New: nothing is loaded, even with files waiting.
  form.btnExtractClick();
  EXPECT_EQ(messages().last(), "No Image Library is currently loaded");
  EXPECT_TRUE(std::none_of(dlg.fake.calls.begin(), dlg.fake.calls.end(),
                           [](const FakeDialogs::Call& c) { return c.kind == "folder"; }));
}

TEST_F(ImageLibraryForm, ExtractPutsBareNamesIntoTheChosenFolder) {
  const QString a = pic("one.jpg", 20000, 3), b = pic("sub/two.png", 100, 4);
  form.JvDragDrop1Drop({a, b});
  dlg.fake.saveAnswers.push_back(t.file("l.qlx"));
  form.btnSaveClick();
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 2);

  QDir().mkpath(t.file("out"));
  dlg.fake.folderAnswers.push_back(t.file("out"));  // no trailing separator
  form.btnExtractClick();
  EXPECT_EQ(mqtest::ReadFile(t.file("out/one.jpg")), mqtest::ReadFile(a));
  EXPECT_EQ(mqtest::ReadFile(t.file("out/two.png")), mqtest::ReadFile(b));
  EXPECT_FALSE(QFileInfo::exists(t.file("out/sub")));
  EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
  EXPECT_EQ(form.pbar->Position(), 0);  // back to 0 after 100
}

// Extracting into a folder that holds the user's own file of an entry's name
// asks first; only Yes replaces it, No writes the library's file beside it.
TEST_F(ImageLibraryForm, ExtractAsksBeforeReplacingTheUsersFile) {
  const QString a = pic("holiday.jpg", 5000, 3), b = pic("other.png", 700, 4);
  form.JvDragDrop1Drop({a, b});
  dlg.fake.saveAnswers.push_back(t.file("l.qlx"));
  form.btnSaveClick();
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 2);
  struct Case {
    const char* name;
    MsgResult answer;
    bool replaced;
  };
  const Case cases[] = {{"yes", MsgResult::Yes, true}, {"no", MsgResult::No, false},
                        {"cancel", MsgResult::Cancel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = t.file(QStringLiteral("out-%1").arg(c.name));
    const QByteArray mine = "the user's own holiday picture";
    mqtest::WriteFile(out + "/holiday.jpg", mine);
    dlg.fake.calls.clear();
    dlg.fake.messageAnswers = {c.answer};
    dlg.fake.folderAnswers.push_back(out);
    form.btnExtractClick();
    const QStringList asked = messages();
    ASSERT_EQ(asked.size(), 1) << asked.join("; ").toStdString();
    EXPECT_TRUE(asked[0].startsWith(out + "/holiday.jpg already exists.")) << asked[0].toStdString();
    EXPECT_EQ(mqtest::ReadFile(out + "/holiday.jpg"), c.replaced ? mqtest::ReadFile(a) : mine);
    EXPECT_EQ(QFileInfo::exists(out + "/holiday (2).jpg"), c.answer == MsgResult::No);
    if (c.answer == MsgResult::No) EXPECT_EQ(mqtest::ReadFile(out + "/holiday (2).jpg"), mqtest::ReadFile(a));
    // the entry that meets no file of the user's is written unless cancelled
    EXPECT_EQ(QFileInfo::exists(out + "/other.png"), c.answer != MsgResult::Cancel);
  }
}

// A file that cannot be written while extracting is told once, with the
// file and the reason, in the words the players use: never the archive's own
// "Cannot read file".
TEST_F(ImageLibraryForm, AnExtractThatCannotWriteSaysWhichFileAndWhy) {
  form.JvDragDrop1Drop({pic("big.jpg", 20000, 3)});
  dlg.fake.saveAnswers.push_back(t.file("l.qlx"));
  form.btnSaveClick();
  QDir().mkpath(t.file("out"));
  dlg.fake.folderAnswers.push_back(t.file("out"));
  mqtest::WithFileSizeLimit(4096, [&] { form.btnExtractClick(); });
  ASSERT_EQ(messages().size(), 1) << messages().join("; ").toStdString();
  EXPECT_TRUE(messages()[0].startsWith("Cannot write the image library's files: ")) << messages()[0].toStdString();
  EXPECT_TRUE(messages()[0].contains("big.jpg")) << messages()[0].toStdString();
  EXPECT_TRUE(messages()[0].contains("File too large")) << messages()[0].toStdString();
}

TEST_F(ImageLibraryForm, DeleteRemovesEverySelectedItem) {
  struct Case {
    std::vector<int> select;
    QStringList left;
  };
  const Case cases[] = {
      {{0}, {"b", "c", "d"}},
      {{1, 3}, {"a", "c"}},
      {{3, 0, 2}, {"b"}},
      {{}, {"a", "b", "c", "d"}},
  };
  for (const char* n : {"a", "b", "c", "d"}) pic(n);
  auto paths = [this](const QStringList& names) {
    QStringList r;
    for (const QString& n : names) r << t.file("src/" + n);
    return r;
  };
  for (const Case& c : cases) {
    form.Clear1Click();
    EXPECT_EQ(form.lvCreate->topLevelItemCount(), 0);
    form.JvDragDrop1Drop(paths({"a", "b", "c", "d"}));
    ASSERT_EQ(form.lvCreate->topLevelItemCount(), 4);
    for (int i : c.select) form.lvCreate->topLevelItem(i)->setSelected(true);
    form.DeleteItem1->trigger();
    EXPECT_EQ(form.CreateListPaths(), paths(c.left));
  }
}

TEST_F(ImageLibraryForm, ProgressDrivesTheBar) {
  EXPECT_EQ(form.pbar->StartColor(), TColor(0xFF8080));
  EXPECT_EQ(form.pbar->EndColor(), clNavy);
  form.pbar->SetMaxValue(7);
  form.bufProgress(40);
  EXPECT_EQ(form.pbar->MaxValue(), 100);
  EXPECT_EQ(form.pbar->Position(), 40);
  form.bufProgress(100);
  EXPECT_EQ(form.pbar->Position(), 0);
}

TEST_F(ImageLibraryForm, DroppedUrlsReachTheCreateList) {
  const QString a = pic("d1.jpg"), b = pic("d2.jpg");
  form.show();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(a), QUrl("https://example.org/x.jpg"), QUrl::fromLocalFile(b)});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject&>(form).event(&drop);
  EXPECT_EQ(form.CreateListPaths(), QStringList({a, b}));
  EXPECT_EQ(form.ActivePage(), "View");  // added whichever page shows
}

TEST_F(ImageLibraryForm, HeaderClickSortsRowsStayInListOrderBefore) {
  TBackupFile w;  // a hand-made list order: c, a, b
  mqtest::WriteFile(t.file("c.jpg"), "c");
  mqtest::WriteFile(t.file("a.jpg"), "aa");
  mqtest::WriteFile(t.file("b.jpg"), "bbb");
  ConfigureLibraryArchive(w);
  ASSERT_TRUE(w.Backup({t.file("c.jpg"), t.file("a.jpg"), t.file("b.jpg")}, t.file("o.qlx")));
  form.LoadImageLibrary(t.file("o.qlx"));
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 3);
  EXPECT_EQ(cell(0, 0), "c.jpg");
  emit form.lvFiles->header()->sectionClicked(0);
  EXPECT_EQ(cell(0, 0), "a.jpg");
  emit form.lvFiles->header()->sectionClicked(0);
  EXPECT_EQ(cell(0, 0), "c.jpg");
}

// Date sorts by the date and Bytes by the number, not by their text
// ("100" is not below "9").
TEST_F(ImageLibraryForm, DateAndBytesSortByValue) {
  TBackupFile w;
  const struct {
    const char* name;
    int bytes;
    QDateTime when;
  } files[] = {{"a.jpg", 100, QDateTime(QDate(2002, 1, 5), QTime(10, 0))},
               {"b.jpg", 9, QDateTime(QDate(2010, 2, 1), QTime(10, 0))},
               {"c.jpg", 17, QDateTime(QDate(2001, 12, 3), QTime(10, 0))}};
  QStringList paths;
  for (const auto& f : files) {
    const QString p = t.file(f.name);
    mqtest::WriteFile(p, QByteArray(f.bytes, 'x'));
    QFile file(p);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(f.when, QFileDevice::FileModificationTime));
    paths << p;
  }
  ConfigureLibraryArchive(w);
  ASSERT_TRUE(w.Backup(paths, t.file("o.qlx")));
  form.LoadImageLibrary(t.file("o.qlx"));
  ASSERT_EQ(form.lvFiles->topLevelItemCount(), 3);
  auto names = [&] {
    QStringList l;
    for (int r = 0; r < 3; ++r) l << cell(r, 0);
    return l;
  };
  emit form.lvFiles->header()->sectionClicked(2);
  EXPECT_EQ(names(), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
  emit form.lvFiles->header()->sectionClicked(2);
  EXPECT_EQ(names(), (QStringList{"a.jpg", "c.jpg", "b.jpg"}));
  emit form.lvFiles->header()->sectionClicked(1);
  EXPECT_EQ(names(), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
}

// ---------------------------------------------------------------- standalone start-up

TEST(AlbumEditorStartUp, ArgumentsAndToolBar) {
  ScopedFakeDialogs dlg;
  mqtest::TempFolder t;
  mqtest::WriteFile(t.file("p.jpg"), "pic");
  TBackupFile w;
  ConfigureLibraryArchive(w);
  ASSERT_TRUE(w.Backup({t.file("p.jpg")}, t.file("first.qlx")));

  TfrmImageLibrary none(nullptr, false);
  none.FormCreate({});
  EXPECT_EQ(none.ActivePage(), "View");
  EXPECT_EQ(none.lvFiles->topLevelItemCount(), 0);
  EXPECT_TRUE(none.LibraryFileName.isEmpty());
  EXPECT_TRUE(dlg.fake.Messages().isEmpty());
  // no help button and no separator before it
  EXPECT_EQ(none.RxSpeedButton1, nullptr);
  EXPECT_EQ(none.findChild<QToolButton*>("RxSpeedButton1"), nullptr);
  EXPECT_FALSE(none.ToolBar->actions().last()->isSeparator());

  TfrmImageLibrary two(nullptr, false);
  two.FormCreate({t.file("first.qlx"), t.file("second.qlx")});
  EXPECT_EQ(two.LibraryFileName, t.file("first.qlx"));
  ASSERT_EQ(two.lvFiles->topLevelItemCount(), 1);
  EXPECT_EQ(two.lvFiles->topLevelItem(0)->text(0), "p.jpg");

  // A name typed in other capitals lists the library that is there.
  TfrmImageLibrary upper(nullptr, false);
  upper.FormCreate({t.file("FIRST.QLX")});
  EXPECT_EQ(upper.LibraryFileName, t.file("first.qlx"));
  EXPECT_EQ(upper.lvFiles->topLevelItemCount(), 1);
  EXPECT_TRUE(dlg.fake.Messages().isEmpty());

  TfrmImageLibrary withHelp;
  ASSERT_NE(withHelp.RxSpeedButton1, nullptr);
  EXPECT_EQ(withHelp.windowTitle(), "Image Library");
}

}  // namespace
