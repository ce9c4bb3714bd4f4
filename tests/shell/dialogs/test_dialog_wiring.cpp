// The main window's commands open the dialogs and take their results.
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/QtDialogs.h"
#include "shell/dialogs/DialogParts.h"
#include "editors/uAbout.h"
#include "shell/dialogs/uAddDir.h"
#include "shell/dialogs/uChange.h"
#include "shell/dialogs/uFileProperties.h"
#include "shell/dialogs/uRegions.h"
#include "shell/dialogs/uShowProperties.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QTreeWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mq;

namespace {
// Members are built in order, so the fake dialogs and launcher exist before FormCreate; ~Form
// calls Shutdown, then the window is destroyed before the temp folder and the fakes, because
// members are destroyed in reverse order.
struct Form {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder src;
  TfrmMovra f;
  Form() { f.FormCreate({}); }
  ~Form() { f.Shutdown(); }
  void addFile(const QString& name) {
    // Each file is written into the temp folder and then dropped on the window, which adds one
    // row.
    mqtest::WriteFile(src.file(name), "data");
    f.FileDropper1Drop(src.file(name));
  }
};
}  // namespace

TEST(DialogWiring, ItemsAndButtonsAreEnabled) {
  Form w;
  // These actions and buttons must be enabled even in a new project with no rows.
  for (const char* a : {"AddDirectory1", "AddDirectory2", "Regions1", "EditRegions1", "ShowProperties1", "ShowTips1",
                        "About1", "Properties1", "Captions1", "Intervals2"}) {
    SCOPED_TRACE(a);
    ASSERT_NE(w.f.Action(a), nullptr);
    EXPECT_TRUE(w.f.Action(a)->isEnabled());
  }
  for (const char* b : {"btnShowProperties", "btnAddDir", "btnProperties"}) {
    SCOPED_TRACE(b);
    auto* tb = w.f.findChild<QToolButton*>(b);
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(tb->isEnabled());
  }
}

TEST(DialogWiring, PropertiesEditTheSelectedRowApplyThenCancelKeepsApply) {
  Form w;
  w.addFile("a.jpg");
  w.addFile("b.jpg");
  w.f.SetSelectedRows({1});
  // Modified is cleared so that only the dialog's Apply can set it again.
  w.f.Modified = false;
  QString shownName;
  mqtest::OnNextModal<TfrmProperties>([&](TfrmProperties* d) {
    shownName = d->feFilename->text();
    d->txtCaption->setText("Second");
    d->tbInterval->setValue(30);
    // Apply writes caption and interval to row 1 at once; the Cancel that follows throws away only
    // the later "not kept" text.
    QTest::mouseClick(d->Button3, Qt::LeftButton);  // Apply
    d->txtCaption->setText("not kept");
    QTest::mouseClick(d->Button2, Qt::LeftButton);  // Cancel
  });
  w.f.Action("Properties1")->trigger();
  // The dialog shows the row's bare name, not the full path that was dropped.
  EXPECT_EQ(shownName, "b.jpg");
  EXPECT_EQ(w.f.Rows()[1].Fields[sfCaption], "Second");
  EXPECT_EQ(w.f.Rows()[1].Fields[sfInterval], "30");
  EXPECT_TRUE(w.f.Rows()[0].Fields[sfCaption].isEmpty());
  EXPECT_TRUE(w.f.Modified);
}

TEST(DialogWiring, ChangeSelectedThroughTheDialog) {
  Form w;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) w.addFile(n);
  w.f.SetSelectedRows({0, 2});
  // OK with the dialog's defaults writes interval "10" to rows 0 and 2 and leaves row 1, which is
  // not selected, empty.
  mqtest::OnNextModal<TfrmChange>([](TfrmChange* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
  w.f.Action("Intervals1")->trigger();
  EXPECT_EQ(w.f.Rows()[0].Fields[sfInterval], "10");
  EXPECT_TRUE(w.f.Rows()[1].Fields[sfInterval].isEmpty());
  EXPECT_EQ(w.f.Rows()[2].Fields[sfInterval], "10");
}

TEST(DialogWiring, ShowPropertiesSetsTheCompileFlags) {
  Form w;
  w.f.ProjectFileName = w.src.file("show.mqp");
  // project.ini in the working folder sets CompileSS=1 and Compression=1 in section O before the
  // dialog loads it.
  ASSERT_TRUE(mqtest::WriteFile(w.f.WorkingDir + "project.ini", "[O]\nCompileSS=1\nCompression=1\n"));
  w.f.CompileAsScreenSaver = false;
  mqtest::AnswerNextModal<TfrmShowProperties>(false);
  w.f.Action("ShowProperties1")->trigger();
  EXPECT_TRUE(w.f.CompileAsScreenSaver);  // copied at load, even after Cancel
  EXPECT_EQ(w.f.CompressionChoice, 2);    // only a save sets it

  // Button1 saves: CompressionChoice takes the file's 1, and section O gets CompileSA written as
  // "0".
  mqtest::OnNextModal<TfrmShowProperties>([](TfrmShowProperties* d) { QTest::mouseClick(d->Button1, Qt::LeftButton); });
  w.f.Action("ShowProperties1")->trigger();
  EXPECT_EQ(w.f.CompressionChoice, 1);
  EXPECT_TRUE(w.f.CompileAsScreenSaver);
  EXPECT_FALSE(w.f.CompileAsCDFrontEnd);
  EXPECT_EQ(TBigIniFile(w.f.WorkingDir + "project.ini").ReadString("O", "CompileSA", ""), "0");
}

TEST(DialogWiring, RegionsOpenForTheSelectedPicture) {
  Form w;
  w.addFile("a.jpg");
  w.f.ProjectFileName = w.src.file("show.mqp");
  w.f.SetSelectedRows({0});
  QString slide;
  mqtest::OnNextModal<TfrmRegions>([&](TfrmRegions* d) {
    // The region editor receives the bare file name of the selected row.
    slide = d->SlideFileName;
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  });
  w.f.Action("Regions1")->trigger();
  EXPECT_EQ(slide, "a.jpg");
  // OK with no regions still writes the slide's section, holding only Total=0.
  EXPECT_EQ(TBigIniFile(w.f.WorkingDir + "project.ini").ReadString("a.jpg", "Total", ""), "0");
}

TEST(DialogWiring, AddDirectoryAddsToTheProject) {
  Form w;
  mqtest::TempFolder tree;
  ASSERT_TRUE(mqtest::WriteFile(tree.file("sub/p.png"), "x"));
  w.f.Action("AddDirectory1")->trigger();
  // Add Directory opens as a modeless child of the main window, so it is found by type among the
  // window's children.
  auto* win = w.f.findChild<TfrmAddDirectory*>();
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->isVisible());
  win->deStart->setText(tree.path());
  win->Search();
  // The file lies in sub/, yet the new row keeps only its bare name "p.png".
  QTest::mouseClick(win->Button2, Qt::LeftButton);
  ASSERT_EQ(w.f.Rows().size(), 1u);
  EXPECT_EQ(w.f.Rows()[0].FileName, "p.png");
}

TEST(DialogWiring, AboutBox) {
  Form w;
  bool shown = false;
  mqtest::OnNextModal<TfrmAbout>([&](TfrmAbout* d) {
    shown = true;
    // Accepting lets trigger return; shown proves the command opened the box.
    d->accept();
  });
  w.f.Action("About1")->trigger();
  EXPECT_TRUE(shown);
}

TEST(DialogLook, RenameBoxFitsTheName) {
  // A name up to most of the screen's width shows whole; a longer one gets
  // an edit as wide as the screen allows.
  for (const QString& name : {QStringLiteral("a.jpg"), QString(40, u'w') + QStringLiteral(".jpg"),
                              QString(300, u'w') + QStringLiteral(".jpg")}) {
    SCOPED_TRACE(name.size());
    QInputDialog box;
    SetUpInputBox(box, "Movra Quindle", "Rename", name);
    box.show();
    QApplication::processEvents();
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(box.windowTitle(), "Movra Quindle");
    EXPECT_EQ(box.labelText(), "Rename");
    EXPECT_EQ(edit->text(), name);
    const int screenWidth = box.screen()->availableGeometry().width();
    const int textWidth = QFontMetrics(edit->font()).horizontalAdvance(name);
    // The limit is three quarters of the screen's usable width, 1440 px on a 1920 px screen: a
    // narrower name must fit inside the edit, a wider one gets an edit at least that wide, and the
    // box never passes the screen's width.
    if (textWidth < screenWidth * 3 / 4)
      EXPECT_GE(edit->contentsRect().width(), textWidth);
    else
      EXPECT_GE(edit->width(), screenWidth * 3 / 4);
    EXPECT_LE(box.frameGeometry().width(), screenWidth);
    box.hide();
  }
}

TEST(DialogLook, RegionListDrawsGridLines) {
  mqtest::TempFolder work;
  TfrmRegions d(work.file(""));
  // Two six-column rows; the tree becomes their parent and owns them.
  for (int i = 0; i < 2; ++i) new QTreeWidgetItem(d.lvRegions, QStringList{"Region", "1", "2", "3", "4", ""});
  d.show();
  QApplication::processEvents();
  // RGB32 makes pixel() return packed RGB; the top byte is masked off in each comparison below,
  // along with the palette colour.
  const QImage shot = d.lvRegions->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Below the first row and between its first two columns a line is drawn in
  // the palette's mid colour.
  const QRect cell = d.lvRegions->visualItemRect(d.lvRegions->topLevelItem(0)) & shot.rect();
  const QRgb mid = d.lvRegions->palette().color(QPalette::Mid).rgb() & 0xFFFFFF;
  int lineRow = 0, lineColumn = 0;
  for (int x = cell.left(); x < cell.right(); ++x) lineRow += (shot.pixel(x, cell.bottom()) & 0xFFFFFF) == mid;
  // The vertical line is looked for one pixel left of where column 1 starts.
  const int colEdge = d.lvRegions->header()->sectionViewportPosition(1) - 1;
  for (int y = cell.top(); y <= cell.bottom(); ++y) lineColumn += (shot.pixel(colEdge, y) & 0xFFFFFF) == mid;
  // The bottom line need only cover three quarters of the row's width, while the column line must
  // cover every pixel of the row's height.
  EXPECT_GT(lineRow, cell.width() * 3 / 4);
  EXPECT_EQ(lineColumn, cell.height());
}
