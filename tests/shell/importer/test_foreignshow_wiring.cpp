// The hidden import item of the main window opens the converted show.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <gtest/gtest.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

// With no open answer queued the fake dialog returns nothing, so this first trigger acts as a
// cancelled import. The second import must keep the existing trip.mqp and must not mark the new
// project modified.
TEST(ForeignShowWiring, ImportOpensTheNewProjectAndLeavesAnOldOneAlone) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder t;
  TfrmMovra f;
  f.FormCreate({});
  QAction* a = f.Action("PallotCreskSlideShow1");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isEnabled());
  // Not in the submenu, but on the window, so its shortcut fires.
  EXPECT_TRUE(f.actions().contains(a));
  QMenu* imp = f.findChild<QMenu*>("Import1");
  ASSERT_NE(imp, nullptr);
  EXPECT_FALSE(imp->actions().contains(a));

  a->trigger();  // cancelled: nothing happens
  EXPECT_TRUE(f.ProjectFileName.isEmpty());

  // The show names two files on another drive, but only one.jpg is written beside it. Only that
  // file becomes a row, so the row count expected below is one.
  WriteFile(t.file("trip.qmvzt"), "[Header]\nNumber=1\n[Files]\n0=D:\\x\\one.jpg\n1=D:\\x\\two.png\n");
  WriteFile(t.file("one.jpg"), "one");
  // This older trip.mqp must keep its bytes, so the new project is saved under the numbered name
  // "trip (2).mqp".
  WriteFile(t.file("trip.mqp"), "an older project");
  dlg.fake.openAnswers.push_back({t.file("trip.qmvzt")});
  a->trigger();
  EXPECT_EQ(ReadFile(t.file("trip.mqp")), "an older project");
  EXPECT_EQ(f.ProjectFileName, t.file("trip (2).mqp"));
  ASSERT_EQ(f.Rows().size(), 1u);
  EXPECT_EQ(f.Rows()[0].FileName, "one.jpg");
  // The row's file was copied into the working folder with the bytes of the one.jpg that lies
  // beside the show.
  EXPECT_EQ(ReadFile(FindFileCI(f.WorkingDir, "one.jpg")), "one");
  EXPECT_FALSE(f.Modified);
  f.Shutdown();
}
