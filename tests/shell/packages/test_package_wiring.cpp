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
#include <QFileInfo>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

namespace {
struct Form {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder src;
  TfrmMovra f;
  Form() { f.FormCreate({}); }
  ~Form() { f.Shutdown(); }
  void addFile(const QString& name, const QByteArray& data = "data") {
    WriteFile(src.file(name), data);
    f.FileDropper1Drop(src.file(name));
  }
  void trigger(const char* action) {
    QAction* a = f.Action(action);
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
  QString status() const { return f.sbar->currentMessage(); }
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
  w.dlg.fake.saveAnswers.push_back(w.src.file("out/pics"));  // no extension: ".qlx" is added
  QDir().mkpath(w.src.file("out"));
  w.trigger("ExportImagePackage1");
  EXPECT_EQ(w.status(), "Export Complete");
  EXPECT_FALSE(w.f.Modified);
  ASSERT_TRUE(QFileInfo::exists(w.src.file("out/pics.qlx")));

  TBackupFile cab;
  QStringList ids;
  QString title;
  ASSERT_TRUE(cab.ReadArchiveInfo(w.src.file("out/pics.qlx"), &ids, title));
  EXPECT_EQ(title, "Movra Quindle Slide Show");
  ASSERT_EQ(ids.size(), 2);
  EXPECT_TRUE(ids[0].startsWith(LowerAscii(w.f.WorkingDir) + "x.jpg\t")) << ids[0].toStdString();
  EXPECT_TRUE(ids[1].startsWith(LowerAscii(w.f.WorkingDir) + "z.png\t")) << ids[1].toStdString();
}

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
  w.dlg.fake.folderAnswers.push_back(w.src.file("into") + "/");
  w.trigger("ImportImagePackage1");
  EXPECT_EQ(w.status(), "Import Complete");
  EXPECT_TRUE(w.f.Modified);
  for (const char* n : {"a.jpg", "b.wmf", "c.rtf"}) EXPECT_TRUE(QFileInfo::exists(w.src.file("into/") + n)) << n;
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
