// Main-window commands driven as a user drives them: Regions on a row without
// a file, the tool-bar Compile of a project stored with the Flash choice, and
// every way to load a project or add files while a compile runs.
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "shell/dialogs/uAddDir.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace mq;
using namespace mqtest;

namespace {

// Test fixture. Members are built in declaration order, so the fake dialogs and the recording
// launcher are in place before the main window exists. They are destroyed in reverse, so the
// window goes first, after its destructor has called Shutdown.
struct Form {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  TempFolder t;
  TfrmMovra f;
  Form() {
    // The window is set up with an empty argument list before any other call on it.
    f.FormCreate({});
    WriteFile(t.file("prog/stub.bin"), "STUB");
    WriteFile(t.file("prog/dozeshow.bin"), "SAVER");
    // Compiling copies this stub to the front of the show, which is why the compile test expects
    // trip.exe to begin with "STUB".
    f.PlayerStubFile = t.file("prog/stub.bin");
    // SaveAs targets under shows/ need this folder to exist already.
    QDir().mkpath(t.file("shows"));
  }
  ~Form() { f.Shutdown(); }
  void addFile(const QString& name, const QByteArray& bytes = "data") {
    WriteFile(t.file("pics/" + name), bytes);
    // The file goes in through the same handler a drop on the window reaches. Saving the project
    // then copies it into WorkingDir, where the Regions test deletes it.
    f.FileDropper1Drop(t.file("pics/" + name));
  }
  int dialogCalls(const QString& kind) const {
    int n = 0;
    // Adding the comparison counts each matching call once, since true converts to 1.
    for (const FakeDialogs::Call& c : dlg.fake.calls) n += c.kind == kind;
    return n;
  }
  QStringList rowNames() const {
    QStringList n;
    // Lists each row's file name in row order. A row whose file has gone reads as "".
    for (const TSlideRec& r : f.Rows()) n << r.FileName;
    return n;
  }
};

// Sends a drop of local files to a widget; true when it was accepted.
bool Drop(QWidget* w, const QStringList& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : files) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  // The enter event goes first, as a real drag would send it. Both events are sent synchronously
  // and live on the stack.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  // Either event being accepted counts, so a false result means the window took neither event.
  return enter.isAccepted() || drop.isAccepted();
}

}  // namespace

TEST(CommandsForm, RegionsOnARowWithoutAFileWritesNoSection) {
  Form w;
  w.addFile("a.jpg");
  ASSERT_TRUE(w.f.SaveAs(w.t.file("shows/r.mqp")));
  // Deletes the project's copy of the picture, so the check below clears the row's file name.
  QFile::remove(w.f.WorkingDir + "a.jpg");
  w.f.btnCheckFilesClick();
  ASSERT_EQ(w.rowNames(), QStringList{""});
  int opened = 0;
  // Replaces the region editor, so a call to it is counted instead of opening a window.
  w.f.ShowRegionEditor = [&](int) {
    ++opened;
    return true;
  };
  w.f.SetSelectedRows({0});
  w.f.Action("Regions1")->trigger();
  EXPECT_EQ(opened, 0);
  // A section written for the empty file name would appear in the options as "[]".
  EXPECT_FALSE(ReadFile(w.f.OptionsFile()).contains("[]"));
}

TEST(CommandsForm, ToolBarCompileOfAProjectStoredWithTheFlashChoiceBuildsTheStandaloneShow) {
  Form w;
  w.addFile("a.jpg", "picture");
  ASSERT_TRUE(w.f.SaveAs(w.t.file("shows/trip.mqp")));
  {
    TBigIniFile ini(w.f.OptionsFile());
    ini.WriteString("O", "CompileFlash", "1");
    // Writes CompileFlash=1 to disk in the project's options, as a project stored with the Flash
    // choice holds it.
    ASSERT_TRUE(ini.UpdateFile());
  }
  ASSERT_TRUE(w.f.Save());
  ASSERT_TRUE(w.f.LoadProject(w.t.file("shows/trip.mqp")));
  ASSERT_TRUE(w.f.CompileAsFlash);
  // Clears the dialog calls, so the message check below sees only what the compile raised.
  w.dlg.fake.calls.clear();

  QAction* compile = w.f.Action("btnCompile");
  ASSERT_NE(compile, nullptr);
  compile->trigger();
  EXPECT_FALSE(w.f.CompileAsFlash);
  EXPECT_TRUE(w.dlg.fake.Messages().isEmpty()) << w.dlg.fake.Messages().join('|').toStdString();
  EXPECT_FALSE(QFileInfo::exists(w.t.file("shows/trip.scr")));
  ASSERT_TRUE(QFileInfo::exists(w.t.file("shows/trip.exe")));
  EXPECT_TRUE(ReadFile(w.t.file("shows/trip.exe")).startsWith("STUB"));

  w.f.Action("btnTest")->trigger();
  // Exactly one launch is expected, and it must be the .exe just built, not a .scr.
  ASSERT_EQ(w.launcher.fake.calls.size(), 1u);
  EXPECT_EQ(w.launcher.fake.calls[0].target, w.t.file("shows/trip.exe"));
}

TEST(CommandsForm, NoProjectLoadOrNewFileWhileACompileRuns) {
  Form w;
  w.addFile("a.jpg", "picture a");
  ASSERT_TRUE(w.f.SaveAs(w.t.file("shows/other.mqp")));
  ASSERT_TRUE(w.f.SaveAs(w.t.file("shows/trip.mqp")));  // both in the recent files
  WriteFile(w.t.file("pics/new.jpg"), "new");
  WriteFile(w.t.file("shows/foreign.qmvzt"), "[Header]\nNumber=1\n[Files]\n0=new.jpg\n");
  w.f.show();
  QApplication::setActiveWindow(&w.f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.f));

  // The hidden import item: the window's action with Ctrl+Alt+I.
  QAction* hiddenImport = nullptr;
  for (QAction* a : w.f.actions())
    if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)) hiddenImport = a;
  ASSERT_NE(hiddenImport, nullptr);

  // The keys reach their commands when no compile runs.
  QTest::keyClick(&w.f, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);  // the hidden import item
  ASSERT_EQ(w.dialogCalls("open"), 1);
  // Opens an Add Directory window now, so the compile can be checked for disabling it and for
  // creating no second one.
  w.f.btnAddDirClick();
  auto* addDir = w.f.findChild<TfrmAddDirectory*>();
  ASSERT_NE(addDir, nullptr);
  addDir->AddCandidate(w.t.file("pics/new.jpg"));
  const int addDirWindows = int(w.f.findChildren<TfrmAddDirectory*>().size());
  w.dlg.fake.calls.clear();

  const QString workingDir = w.f.WorkingDir, sessionDir = w.f.SessionDir;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    ASSERT_TRUE(w.f.Compiling());
    QApplication::setActiveWindow(&w.f);
    const std::pair<const char*, QKeyCombination> keys[] = {
        {"hidden import", Qt::CTRL | Qt::ALT | Qt::Key_I}, {"open", Qt::CTRL | Qt::Key_O},
        {"new", Qt::CTRL | Qt::Key_N},                     {"import package", Qt::CTRL | Qt::Key_I},
        {"add directory", Qt::CTRL | Qt::Key_Insert},      {"add file", QKeyCombination(Qt::Key_Insert)},
    };
    for (const auto& [what, key] : keys) {
      SCOPED_TRACE(what);
      w.dlg.fake.calls.clear();
      // Queues an answer in case a dialog is shown anyway. Had one been shown, foreign.qmvzt would
      // be imported, and SessionDir or foreign.mqp would show it.
      w.dlg.fake.openAnswers.push_back({w.t.file("shows/foreign.qmvzt")});
      QTest::keyClick(&w.f, key.key(), key.keyboardModifiers());
      EXPECT_EQ(w.dialogCalls("open"), 0);
      EXPECT_EQ(w.f.SessionDir, sessionDir);
      w.dlg.fake.openAnswers.clear();
    }
    // The handlers themselves, as other windows and menus reach them.
    w.dlg.fake.openAnswers.push_back({w.t.file("shows/foreign.qmvzt")});
    // Emitting triggered reaches the handler even on a disabled action, which trigger() would not
    // do.
    emit hiddenImport->triggered();  // as its handler is reached
    w.f.btnOpenClick();
    w.f.sysMRUMRUItemClick(w.t.file("shows/other.mqp"));
    w.f.btnNewClick();
    w.f.btnAddDirClick();
    EXPECT_FALSE(Drop(&w.f, {w.t.file("pics/new.jpg")}));
    w.f.dndDrop({w.t.file("pics/new.jpg")});
    EXPECT_FALSE(addDir->isEnabled());
    // Presses the button of the Add Directory window directly, bypassing its disabled state.
    addDir->Button2Click();
    EXPECT_FALSE(w.f.menuBar()->isEnabled());
    EXPECT_EQ(w.dialogCalls("open"), 0);
    EXPECT_EQ(int(w.f.findChildren<TfrmAddDirectory*>().size()), addDirWindows);
    EXPECT_EQ(w.f.WorkingDir, workingDir);
    EXPECT_EQ(w.f.SessionDir, sessionDir);
    EXPECT_EQ(w.f.ProjectFileName, w.t.file("shows/trip.mqp"));
    EXPECT_EQ(w.rowNames(), QStringList{"a.jpg"});
    // Had any path added new.jpg, it would have been copied into WorkingDir.
    EXPECT_FALSE(QFileInfo::exists(w.f.WorkingDir + "new.jpg"));
    w.dlg.fake.openAnswers.clear();
  });
  w.f.Action("btnCompile")->trigger();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(w.f.Compiling());
  ASSERT_TRUE(QFileInfo::exists(w.t.file("shows/trip.exe")));
  // The queued foreign show must not have been imported into a project by any of the paths.
  EXPECT_FALSE(QFileInfo::exists(w.t.file("shows/foreign.mqp")));

  // Afterwards every way works again.
  EXPECT_TRUE(addDir->isEnabled());
  EXPECT_TRUE(w.f.menuBar()->isEnabled());
  QApplication::setActiveWindow(&w.f);
  QTest::keyClick(&w.f, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(w.dialogCalls("open"), 1);
  EXPECT_TRUE(Drop(&w.f, {w.t.file("pics/new.jpg")}));
  EXPECT_EQ(w.rowNames(), QStringList({"a.jpg", "new.jpg"}));
  w.f.sysMRUMRUItemClick(w.t.file("shows/other.mqp"));
  EXPECT_EQ(w.f.ProjectFileName, w.t.file("shows/other.mqp"));
}
