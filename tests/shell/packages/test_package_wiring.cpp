// The main window's package and export commands, driven through its menu
// actions with preset dialog answers.
#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "shell/packages/ImagePackage.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

namespace {
// Fields are built in declaration order, so the fake dialogs and launcher exist before the window
// and are destroyed after it. The destructor body runs before the members are destroyed, so
// Shutdown happens while the fakes are still in place.
struct Form {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder src;
  TfrmMovra f;
  Form() { f.FormCreate({}); }
  ~Form() { f.Shutdown(); }
  // The file is dropped onto the window, which adds it as a row; the tests later find its copy
  // under WorkingDir.
  void addFile(const QString& name, const QByteArray& data = "data") {
    WriteFile(src.file(name), data);
    f.FileDropper1Drop(src.file(name));
  }
  // An ASSERT failure here ends only this helper, and the calling test goes on, with the failure
  // recorded.
  void trigger(const char* action) {
    QAction* a = f.Action(action);
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
  // An item of the File > Export submenu by its caption.
  void triggerExport(const QString& caption) {
    QMenu* exp = f.findChild<QMenu*>("Export1");
    ASSERT_NE(exp, nullptr);
    for (QAction* a : exp->actions())
      if (a->text() == caption) {
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        return;
      }
    FAIL() << "no Export item " << caption.toStdString();
  }
  QString status() const { return f.sbar->currentMessage(); }
  // The bare file names of the rows, in row order.
  QStringList rowNames() const {
    QStringList n;
    for (const TSlideRec& r : f.Rows()) n << r.FileName;
    return n;
  }
};
}  // namespace

TEST(PackageWiring, ExportPackageHoldsThePicturesOfTheRowsAndKeepsModified) {
  Form w;
  w.addFile("x.jpg", "xx");
  w.addFile("y.wav", "yy");
  w.addFile("z.png", "zz");
  w.f.SetModified(false);
  // Without an extension, the save name gains ".qlx".
  w.dlg.fake.saveAnswers.push_back(w.src.file("out/pics"));  // no extension: ".qlx" is added
  QDir().mkpath(w.src.file("out"));
  // y.wav is a row but not a picture, so the archive lists only x.jpg and z.png.
  w.trigger("ExportImagePackage1");
  EXPECT_EQ(w.status(), "Export Complete");
  EXPECT_FALSE(w.f.Modified);
  ASSERT_TRUE(QFileInfo::exists(w.src.file("out/pics.qlx")));

  TBackupFile cab;
  QStringList ids;
  QString title;
  // ids holds one line per packed file, each starting with the lower-cased working folder path,
  // the name and a tab.
  ASSERT_TRUE(cab.ReadArchiveInfo(w.src.file("out/pics.qlx"), &ids, title));
  EXPECT_EQ(title, "Movra Quindle Slide Show");
  ASSERT_EQ(ids.size(), 2);
  EXPECT_TRUE(ids[0].startsWith(LowerAscii(w.f.WorkingDir) + "x.jpg\t")) << ids[0].toStdString();
  EXPECT_TRUE(ids[1].startsWith(LowerAscii(w.f.WorkingDir) + "z.png\t")) << ids[1].toStdString();
}

// No answers are queued, so every dialog returns as cancelled. Export still reports completion and
// leaves Modified false, while a cancelled import sets Modified.
TEST(PackageWiring, CancelledDialogsStillReportCompletion) {
  Form w;
  w.addFile("a.jpg");
  w.f.SetModified(false);

  w.trigger("ExportImagePackage1");  // save dialog cancelled
  EXPECT_EQ(w.status(), "Export Complete");
  EXPECT_FALSE(w.f.Modified);

  w.f.sbar->clearMessage();
  w.trigger("ImportImagePackage1");  // open dialog cancelled: no folder is asked for
  EXPECT_EQ(w.status(), "Import Complete");
  EXPECT_TRUE(w.f.Modified);

  for (const char* a : {"AllImages1", "SelectedImages1"}) {
    SCOPED_TRACE(a);
    // Calls are cleared so that Messages holds only this action's dialogs.
    w.dlg.fake.calls.clear();
    w.trigger(a);  // folder browser cancelled
    EXPECT_EQ(w.dlg.fake.Messages(), QStringList({"Export Complete"}));
  }
}

TEST(PackageWiring, ImportAddsPicturesAndRichTextButNotMetafiles) {
  Form w;
  const QString pk = w.src.file("pk/");
  WriteFile(pk + "a.jpg", "picture a");
  WriteFile(pk + "b.wmf", "metafile b");
  WriteFile(pk + "c.rtf", "{\\rtf1 c}");
  ASSERT_TRUE(ExportImagePackage({pk + "a.jpg", pk + "b.wmf", pk + "c.rtf"}, w.src.file("p.qlx")));
  QDir().mkpath(w.src.file("into"));
  w.f.SetModified(false);
  w.dlg.fake.openAnswers.push_back({w.src.file("p.qlx")});
  // The folder is given with a trailing "/"; the cases below give it without one.
  w.dlg.fake.folderAnswers.push_back(w.src.file("into") + "/");
  w.trigger("ImportImagePackage1");
  EXPECT_EQ(w.status(), "Import Complete");
  EXPECT_TRUE(w.f.Modified);
  for (const char* n : {"a.jpg", "b.wmf", "c.rtf"}) EXPECT_TRUE(QFileInfo::exists(w.src.file("into/") + n)) << n;
  // b.wmf is restored into the folder but not added as a slide, and c.rtf is, so only the picture
  // and the rich text are copied to the working folder.
  EXPECT_EQ(w.rowNames(), QStringList({"a.jpg", "c.rtf"}));
  EXPECT_EQ(ReadFile(w.f.WorkingDir + "a.jpg"), "picture a");
  EXPECT_EQ(ReadFile(w.f.WorkingDir + "c.rtf"), "{\\rtf1 c}");
  EXPECT_FALSE(QFileInfo::exists(w.f.WorkingDir + "b.wmf"));
}

TEST(PackageWiring, ExportImagesCopiesTheSelectedOrAllRows) {
  struct Case {
    const char* action;
    std::vector<int> selected;
    QStringList expected;
  } cases[] = {
      {"SelectedImages1", {}, {}},
      {"SelectedImages1", {0, 2}, {"a.jpg", "c.wav"}},
      {"AllImages1", {}, {"a.jpg", "b.png", "c.wav"}},
      {"AllImages1", {1}, {"a.jpg", "b.png", "c.wav"}},
  };
  // Each case gets its own numbered output folder.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " case " + std::to_string(n));
    Form w;
    w.addFile("a.jpg");
    w.addFile("b.png");
    w.addFile("c.wav");
    w.f.SetSelectedRows(c.selected);
    const QString out = w.src.file("out" + QString::number(n++));
    QDir().mkpath(out);
    w.dlg.fake.folderAnswers.push_back(out);  // without a trailing "/"
    w.trigger(c.action);
    QStringList got = QDir(out).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(w.dlg.fake.Messages(), QStringList({"Export Complete"}));
  }
}

namespace {
// Folders no one can write into: one below a regular file (whoever runs the
// test) and, when the test does not run as root, one without write permission.
std::vector<QString> UnwritableFolders(const mqtest::TempFolder& t) {
  std::vector<QString> folders;
  WriteFile(t.file("plain-file"), "not a folder");
  folders.push_back(t.file("plain-file/inside"));
  // Root is not held back by permission bits, so the locked folder is only useful for other users.
  if (::geteuid() != 0) {
    QDir().mkpath(t.file("locked"));
    // Owner read and search only, with no write.
    QFile::setPermissions(t.file("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    folders.push_back(t.file("locked"));
  }
  return folders;
}
}  // namespace

TEST(PackageWiring, FailuresAreShownAndNeverReportedAsComplete) {
  const mqtest::TempFolder places;
  for (const QString& folder : UnwritableFolders(places)) {
    SCOPED_TRACE(folder.toStdString());
    Form w;
    w.addFile("a.jpg", "picture a");
    w.addFile("b.png", "picture b");
    // Row 1 is b.png, so the selected export's error names b.png alone, while the all export names
    // a.jpg too.
    w.f.SetSelectedRows({1});

    // Export of a package into the folder.
    w.f.sbar->showMessage("before");
    w.dlg.fake.saveAnswers.push_back(folder + "/pics.qlx");
    w.trigger("ExportImagePackage1");
    // Exactly the save dialog and one error, with no completion message in between.
    ASSERT_EQ(w.dlg.fake.calls.size(), 2u);  // the save dialog, then the error
    EXPECT_EQ(w.dlg.fake.calls[1].type, MsgType::Error);
    EXPECT_TRUE(w.dlg.fake.calls[1].text.contains(folder + "/pics.qlx")) << w.dlg.fake.calls[1].text.toStdString();
    EXPECT_NE(w.status(), "Export Complete");
    EXPECT_FALSE(QFileInfo::exists(folder + "/pics.qlx"));

    // Export of the selected and of all slide files.
    for (const char* a : {"&Selected Images", "&All Images"}) {
      SCOPED_TRACE(a);
      w.dlg.fake.calls.clear();
      w.dlg.fake.folderAnswers.push_back(folder);
      w.triggerExport(a);
      ASSERT_EQ(w.dlg.fake.calls.size(), 2u);
      EXPECT_EQ(w.dlg.fake.calls[1].type, MsgType::Error);
      EXPECT_FALSE(w.dlg.fake.Messages().contains("Export Complete"));
      EXPECT_TRUE(w.dlg.fake.calls[1].text.contains("b.png"));
      EXPECT_EQ(w.dlg.fake.calls[1].text.contains("a.jpg"), QString(a) == "&All Images");
    }

    // Import of a good package into the folder.
    const QString pk = w.src.file("pk/");
    WriteFile(pk + "c.jpg", "picture c");
    // A good package, so only the folder's being unwritable can make the import fail.
    ASSERT_TRUE(ExportImagePackage({pk + "c.jpg"}, w.src.file("c.qlx")));
    w.dlg.fake.calls.clear();
    w.f.sbar->showMessage("before");
    w.dlg.fake.openAnswers.push_back({w.src.file("c.qlx")});
    w.dlg.fake.folderAnswers.push_back(folder);
    w.trigger("ImportImagePackage1");
    // The open dialog, the folder browser and then the error.
    ASSERT_EQ(w.dlg.fake.calls.size(), 3u);  // open, folder, the error
    EXPECT_EQ(w.dlg.fake.calls[2].type, MsgType::Error);
    EXPECT_NE(w.status(), "Import Complete");
    // The failed import adds no row.
    EXPECT_EQ(w.rowNames(), QStringList({"a.jpg", "b.png"}));
  }
}

TEST(PackageWiring, ADamagedPackageIsReportedAtImport) {
  Form w;
  WriteFile(w.src.file("bad.qlx"), "this is no package");
  QDir().mkpath(w.src.file("into"));
  w.dlg.fake.openAnswers.push_back({w.src.file("bad.qlx")});
  w.dlg.fake.folderAnswers.push_back(w.src.file("into"));
  w.trigger("ImportImagePackage1");
  ASSERT_EQ(w.dlg.fake.calls.size(), 3u);
  EXPECT_EQ(w.dlg.fake.calls[2].type, MsgType::Error);
  EXPECT_NE(w.status(), "Import Complete");
  // After the damaged package fails, the project is still expected to count as modified.
  EXPECT_TRUE(w.f.Modified);
}

TEST(PackageWiring, RowsThatLeaveTheWorkingFolderAreNeverRead) {
  // Such rows cannot be loaded (see the load test); should one reach the
  // list, no package and no export takes its file.
  Form w;
  WriteFile(w.src.file("secret.jpg"), "secret");
  w.addFile("ok.jpg", "fine");
  // A name that climbs out of the working folder into src, with an absolute path and src's own
  // full path beside it.
  const QString up = "../" + BareName(w.src.path()) + "/secret.jpg";
  std::vector<TSlideRec> rows = w.f.Rows();
  for (const QString& n : {up, QString("/etc/passwd.jpg"), w.src.file("secret.jpg")}) {
    TSlideRec r;
    r.FileName = n;
    rows.push_back(r);
  }
  // SetRows puts the rows in place without the checks a load applies.
  w.f.SetRows(rows);
  QStringList names;
  for (const TSlideRec& r : w.f.Rows()) names << r.FileName;
  // Only the row inside the working folder is listed for a package.
  EXPECT_EQ(PackageFileList(w.f.WorkingDir, names), QStringList({w.f.WorkingDir + "ok.jpg"}));

  const QString out = w.src.file("out");
  QDir().mkpath(out);
  w.dlg.fake.folderAnswers.push_back(out);
  w.triggerExport("&All Images");
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"ok.jpg"}));
  ASSERT_EQ(w.dlg.fake.calls.size(), 2u);
  // Each of the three outside rows is reported once as "not a file name".
  EXPECT_EQ(w.dlg.fake.calls[1].text.count("not a file name"), 3) << w.dlg.fake.calls[1].text.toStdString();
}

// The user's own picture in the chosen folder stays unless the question is
// answered Yes; after No the package's picture lies beside it under a
// numbered name and is the slide that is added. The message lists both.
TEST(PackageWiring, ImportAsksBeforeItReplacesAFileOfTheFolder) {
  struct Case {
    MsgResult answer;
    QByteArray folderHoliday;  // what the folder's holiday.jpg holds afterwards
    QString row;               // the slide the import added
  } cases[] = {{MsgResult::No, "my own holiday", "holiday (2).jpg"},
               {MsgResult::Yes, "the package's holiday", "holiday.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    Form w;
    const QString pk = w.src.file("pk/");
    WriteFile(pk + "holiday.jpg", "the package's holiday");
    ASSERT_TRUE(ExportImagePackage({pk + "holiday.jpg"}, w.src.file("p.qlx")));
    WriteFile(w.src.file("Pictures/holiday.jpg"), "my own holiday");
    w.dlg.fake.openAnswers.push_back({w.src.file("p.qlx")});
    w.dlg.fake.folderAnswers.push_back(w.src.file("Pictures"));
    // The single answer goes to the replace question.
    w.dlg.fake.messageAnswers = {c.answer};
    w.trigger("ImportImagePackage1");
    ASSERT_GE(w.dlg.fake.calls.size(), 3u);
    const FakeDialogs::Call& q = w.dlg.fake.calls[2];
    EXPECT_EQ(q.type, MsgType::Confirmation);
    EXPECT_TRUE(q.text.contains(w.src.file("Pictures/holiday.jpg"))) << q.text.toStdString();
    // The question offers all five choices, as TReplaceAnswer has them.
    EXPECT_EQ(q.buttons, unsigned(mbYes | mbYesToAll | mbNo | mbNoToAll | mbCancel));
    EXPECT_EQ(ReadFile(w.src.file("Pictures/holiday.jpg")), c.folderHoliday);
    EXPECT_EQ(w.rowNames(), QStringList{c.row});
    EXPECT_EQ(ReadFile(w.f.WorkingDir + c.row), "the package's holiday");
    EXPECT_EQ(w.status(), "Import Complete");
    // The closing message says whether the user's file was kept or replaced.
    ASSERT_EQ(w.dlg.fake.calls.size(), 4u);  // open, folder, the question, what became of the file
    EXPECT_TRUE(w.dlg.fake.calls[3].text.contains(w.src.file("Pictures/holiday.jpg")))
        << w.dlg.fake.calls[3].text.toStdString();
    EXPECT_TRUE(w.dlg.fake.calls[3].text.contains(c.answer == MsgResult::No ? "kept" : "replaced"));
  }
}

// Export Selected / All Images asks the import's question before it replaces
// a file of the chosen folder: the user's file stays unless the answer is
// Yes, and the closing message says what became of it.
TEST(PackageWiring, ExportAsksBeforeItReplacesAFileOfTheFolder) {
  // Only a.jpg clashes, so one question is asked. Cancel and None, a dialog closed without a
  // button, both end the export: a.jpg stays the user's own and b.png is not copied.
  struct Case {
    MsgResult answer;
    QStringList files;  // the folder afterwards: name=bytes
    QString heading;
    QString told;
  } cases[] = {
      {MsgResult::No, {"a (2).jpg=slide a", "a.jpg=my own a", "b.png=slide b"}, "Export Complete",
       ": kept; the slide's file was copied as a (2).jpg"},
      {MsgResult::Yes, {"a.jpg=slide a", "b.png=slide b"}, "Export Complete", ": replaced by the slide's file"},
      {MsgResult::Cancel, {"a.jpg=my own a"}, "Export Cancelled", "b.png: not copied (the export was cancelled)"},
      {MsgResult::None, {"a.jpg=my own a"}, "Export Cancelled", "a.jpg: not copied (the export was cancelled)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told.toStdString());
    Form w;
    w.addFile("a.jpg", "slide a");
    w.addFile("b.png", "slide b");
    const QString out = w.src.file("Pictures");
    WriteFile(out + "/a.jpg", "my own a");
    w.dlg.fake.folderAnswers.push_back(out);
    w.dlg.fake.messageAnswers = {c.answer};
    w.triggerExport("&All Images");
    // The folder browser, the one question and the closing message.
    ASSERT_EQ(w.dlg.fake.calls.size(), 3u);  // the folder, the question, what became of the file
    const FakeDialogs::Call& q = w.dlg.fake.calls[1];
    EXPECT_EQ(q.type, MsgType::Confirmation);
    // The whole question text is pinned, including the path of the existing file.
    EXPECT_EQ(q.text, out + "/a.jpg already exists.\nReplace it with the slide's file?\n\nNo keeps your file and "
                            "copies the slide's file beside it under a numbered name.");
    EXPECT_EQ(q.buttons, unsigned(mbYes | mbYesToAll | mbNo | mbNoToAll | mbCancel));
    QStringList files;
    for (const QString& n : QDir(out).entryList(QDir::Files, QDir::Name))
      files << n + "=" + QString::fromUtf8(ReadFile(out + "/" + n));
    EXPECT_EQ(files, c.files);
    const QString told = w.dlg.fake.calls[2].text;
    // A cancelled export heads its message "Export Cancelled", not "Export Complete".
    EXPECT_TRUE(told.startsWith(c.heading)) << told.toStdString();
    EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
  }
}
