/*
 * Checks that the main window's ShowImageViewer opens the viewer modally on the given file and
 * passes it the path and its file name as title. It also checks that the viewer loads the picture
 * at its own size and that the main window deletes the viewer once it closes.
 */
#include "imagetools/uImageView.h"
#include "shell/uMovra.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "support/TestSupport.h"
#include "../editors/ModalDriver.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace mq;

TEST(ViewerFromMainWindow, OpensLoadsAndFreesTheViewer) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder dir;
  const QString png = dir.file("slide.png");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  ASSERT_TRUE(img.save(png, "PNG"));

  TfrmMovra f;
  f.FormCreate({});
  ASSERT_TRUE(bool(f.ShowImageViewer));
  QString seenFile, seenTitle;
  QSize seenSize;
  QPointer<TfrmImageView> viewer;
  // Runs when the viewer comes up modal: it records what the viewer holds, then closes it so that
  // ShowImageViewer returns.
  mqtest::OnNextModal<TfrmImageView>([&](TfrmImageView* v) {
    viewer = v;
    seenFile = v->ImageFileName;
    seenTitle = v->windowTitle();
    seenSize = v->imgPreview->Picture().size();
    v->close();
  });
  f.ShowImageViewer(png);
  EXPECT_EQ(seenFile, png);
  EXPECT_EQ(seenTitle, "slide.png");
  EXPECT_EQ(seenSize, QSize(30, 20));
  EXPECT_TRUE(viewer.isNull());  // freed by the main window
  f.Shutdown();
}
