// The compile commands of the main window: a saved project compiles through the
// real archive, the progress window offers the result, Test runs it.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "shell/compile/Compiler.h"
#include "shell/compile/uProgress.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uBGImage.h"
#include "shell/dialogs/uFileProperties.h"
#include "shell/dialogs/uShowProperties.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace mq;

TEST(CompileForm, MenuCommandsCompileTestAndOfferTheButtons) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder t;
  mqtest::WriteFile(t.file("prog/stub.bin"), "STUB");
  mqtest::WriteFile(t.file("prog/dozeshow.bin"), "SAVER");
  mqtest::WriteFile(t.file("pics/a.jpg"), "picture");
  TfrmMovra f;
  f.FormCreate({});
  // The stub path points at the test's own file, so the compiled output must begin with its bytes,
  // as checked below.
  f.PlayerStubFile = t.file("prog/stub.bin");
  f.FileDropper1Drop(t.file("pics/a.jpg"));

  // A compile before any save only shows the message; it creates no progress window.
  f.Compile1Click();  // never saved
  EXPECT_EQ(dlg.fake.Messages(), QStringList{"Please save file first"});
  EXPECT_EQ(f.frmProgress, nullptr);

  QDir().mkpath(t.file("shows"));
  ASSERT_TRUE(f.SaveAs(t.file("shows/trip.mqp")));
  // Set to true beforehand, so the check below shows the Compile1 action clears it.
  f.CompileAsFlash = true;
  f.Action("Compile1")->trigger();
  EXPECT_FALSE(f.CompileAsFlash);
  // The output takes the project's base name beside it with .exe: shows/trip.mqp gives
  // shows/trip.exe.
  ASSERT_TRUE(QFileInfo::exists(t.file("shows/trip.exe")));
  EXPECT_TRUE(mqtest::ReadFile(t.file("shows/trip.exe")).startsWith("STUB"));
  ASSERT_NE(f.frmProgress, nullptr);
  EXPECT_TRUE(f.frmProgress->btnTest->isVisibleTo(f.frmProgress));
  // Install is hidden for an executable and shown only after the screen saver compile below.
  EXPECT_FALSE(f.frmProgress->btnInstall->isVisibleTo(f.frmProgress));
  EXPECT_EQ(LastOutputFile, t.file("shows/trip.exe"));

  // The main window's Test launches the compiled executable once, with no arguments.
  f.btnTestClick();
  ASSERT_EQ(launcher.fake.calls.size(), 1u);
  EXPECT_EQ(launcher.fake.calls[0].target, t.file("shows/trip.exe"));
  EXPECT_TRUE(launcher.fake.calls[0].args.isEmpty());

  // The same saved project compiled as a screen saver gives trip.scr; the progress window's Test
  // passes "/s" and Configure passes "/c".
  f.Action("CompileAsScreeSaver1")->trigger();
  ASSERT_TRUE(QFileInfo::exists(t.file("shows/trip.scr")));
  EXPECT_TRUE(f.frmProgress->btnInstall->isVisibleTo(f.frmProgress));
  EXPECT_TRUE(f.frmProgress->btnConfigure->isVisibleTo(f.frmProgress));
  f.frmProgress->btnTestClick();
  EXPECT_EQ(launcher.fake.calls.back().args, QStringList{"/s"});
  f.frmProgress->btnConfigureClick();
  EXPECT_EQ(launcher.fake.calls.back().args, QStringList{"/c"});
  // No compile is still running after both builds, so Shutdown can end the window.
  EXPECT_FALSE(f.Compiling());
  f.Shutdown();
}

namespace {

// The extensions of a filter "Name|*.a;*.b", lower case with their dots.
QStringList FilterExtensions(const QString& filter) {
  // For "Pictures|*.JPG;*.png" the text after the first bar is "*.JPG;*.png", giving ".jpg" and
  // ".png".
  QStringList exts;
  for (QString pattern : filter.section(u'|', 1).split(u';', Qt::SkipEmptyParts))
    exts << pattern.remove(u'*').toLower();
  return exts;
}

}  // namespace

// The compile takes as a background or a piece of music exactly the types the
// pickers offer for them.
TEST(CompileForm, MediaTypesAreThoseThePickersOffer) {
  mqtest::TempFolder work;
  TfrmShowProperties show(work.path(), {});
  TfrmProperties slide;
  // Both property dialogs and the background picker may list the same extension, so the union is
  // deduplicated and sorted before comparing.
  QStringList pictures = FilterExtensions(show.feBGImage->Filter()) + FilterExtensions(slide.feBGImage->Filter()) +
                         FilterExtensions(BackgroundOpenFilter());
  pictures.removeDuplicates();
  pictures.sort();
  QStringList accepted = MediaExtensions(MediaKind::Picture);
  accepted.sort();
  // Comparing joined strings makes a failure print both whole lists.
  EXPECT_EQ(accepted.join(u' ').toStdString(), pictures.join(u' ').toStdString());
  QStringList sounds = FilterExtensions(MusicFilesFilter());
  sounds.sort();
  accepted = MediaExtensions(MediaKind::Sound);
  accepted.sort();
  EXPECT_EQ(accepted.join(u' ').toStdString(), sounds.join(u' ').toStdString());
}
