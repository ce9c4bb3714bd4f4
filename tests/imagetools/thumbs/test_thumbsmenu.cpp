/*
 * Checks that the thumbnail menu action opens the thumbnail form as a modal child of the main
 * window on the open project, and that a run from it writes one thumbnail for the one picture
 * slide.
 */
#include "imagetools/thumbs/uThumbs.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mq;

TEST(ThumbsMenu, CreateThumbnailsOpensTheFormModallyOnTheOpenProject) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder out;
  TfrmMovra f;
  f.FormCreate({});
  ASSERT_FALSE(f.WorkingDir.isEmpty());
  QDir().mkpath(f.WorkingDir);
  QImage pic(30, 20, QImage::Format_RGB32);
  pic.fill(Qt::red);
  ASSERT_TRUE(pic.save(f.WorkingDir + "slide.png"));
  f.SetRows({TSlideRec{"slide.png", {}}, TSlideRec{"tune.mid", {}}});

  QAction* action = f.Action("CreateThumbnails1");
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  bool seen = false;
  // The action's trigger blocks in the form's modal loop, so this queued call runs inside that
  // loop: it finds the form, runs it, and reject ends the loop so trigger returns.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TfrmThumbs*>(QApplication::activeModalWidget());
    if (form) {
      seen = form->parent() == &f;
      form->txtFolder->setText(out.path());
      form->btnGoClick();
      form->reject();
    }
  });
  action->trigger();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(QFileInfo::exists(out.file("tn_slide.jpg")));
  // Only one file is expected because the tune.mid slide yields no thumbnail.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
  f.Shutdown();
}
