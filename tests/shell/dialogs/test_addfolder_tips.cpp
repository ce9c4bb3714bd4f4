// The Add Directory window, the tip dialog and the about box.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "shell/MovraProject.h"
#include "shell/dialogs/DialogParts.h"
#include "editors/uAbout.h"
#include "shell/dialogs/uAddDir.h"
#include "shell/dialogs/uTipDialog.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"
#include "tests/shell/ListInk.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mq;

// The substring test on a file's extension, for every list that uses it:
// what the slide list adds, opens in the image viewer and keeps out of the
// region editor, and what Add Directory lists.
TEST(FileKinds, ExtensionListsTable) {
  // Each list is one string of extensions. The expected answers show the direction of the test:
  // "a.JP" and "x.B" count as listed because their extension lies inside a listed one, while
  // "a.jpgx" does not, because it only contains a listed extension.
  const QString add = QString::fromLatin1(kAddableExtensions), view = QString::fromLatin1(kViewerExtensions),
                noRegion = QString::fromLatin1(kNoRegionExtensions), dir = QString::fromLatin1(kAddDirExtensions);
  // One path, then the answer each of the four checks should give, in the order of the four EXPECT
  // lines below.
  struct Case {
    const char* path;
    bool added, viewed, noRegions, listed;
  } cases[] = {
      {"/m/photo.jpeg", true, true, false, true},  {"/m/song.MID", true, false, true, true},
      {"/m/clip.mi", true, false, true, true},     {"/m/a.JP", true, true, false, true},
      {"/m/x.B", true, true, false, true},         {"/m/picture.tif", false, false, false, true},
      {"/m/a.tiff", false, false, false, true},    {"/m/a.wbmp", true, true, false, false},
      {"/m/show.qsa", true, false, true, true},    {"/m/lib.QLX", true, false, true, true},
      {"/m/run.exe", true, false, false, true},    {"/m/icon.ico", false, false, false, true},
      {"/m/notes.txt", false, false, true, false}, {"/m/README", false, false, false, false},
      {"/m/dir.v/file", false, false, false, false}, {"C:\\pics\\a.gif", true, true, false, true},
      {"/m/a.jpgx", false, false, false, false},   {"/m/tune.rmi", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // "dir.v/file" must match no list, so a dot in a folder name gives no extension, and the
    // backslash path "C:\pics\a.gif" must still be read as a .gif.
    EXPECT_EQ(ExtensionListed(c.path, add), c.added);
    EXPECT_EQ(ExtensionListed(c.path, view), c.viewed);
    EXPECT_EQ(ExtensionListed(c.path, noRegion), c.noRegions);
    // IsAddDirCandidate takes no list argument and differs from the add list: .tif, .tiff and .ico
    // are listed for Add Directory but not addable, while .wbmp is addable but not listed.
    EXPECT_EQ(IsAddDirCandidate(c.path), c.listed);
  }
}

TEST(AddDirectory, SelectedRowsStayReadable) {
  TfrmAddDirectory w(nullptr);
  // Three rows with the same name, so that any difference between row 0 and row 2 comes from the
  // selection and not from the text.
  for (int i = 0; i < 3; ++i) w.AddCandidate("/media/pictures/same name.jpg");
  w.show();
  w.lvFiles->topLevelItem(0)->setSelected(true);
  const QModelIndex first = w.lvFiles->model()->index(0, 0), last = w.lvFiles->model()->index(2, 0);
  const mqtest::RowLook selected = mqtest::LookOfCell(w.lvFiles, first);
  const mqtest::RowLook plain = mqtest::LookOfCell(w.lvFiles, last);
  // The plain row must show real ink first; without it the half-of-plain rule for the selected row
  // would pass on an empty row.
  EXPECT_GT(plain.ink, 20);
  EXPECT_NE(selected.background, plain.background);
  EXPECT_GT(selected.ink, plain.ink / 2);
}

TEST(AddDirectory, CentredOnItsOwnerClosedByEscapeAndItsFolderLabelled) {
  QWidget owner;
  owner.setGeometry(100, 80, 900, 700);
  owner.show();
  TfrmAddDirectory* w = TfrmAddDirectory::ShowNew(nullptr, &owner);
  EXPECT_TRUE(w->isVisible());
  // Frame centres may differ by up to 4 pixels in x plus y together, which leaves room for
  // rounding of the window frame.
  EXPECT_LE((w->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
  // The buddy makes the "&Folder" mnemonic move focus to the folder edit.
  EXPECT_EQ(w->lblStart->buddy(), w->deStart);
  EXPECT_EQ(w->lblStart->text(), "&Folder");
  w->activateWindow();
  // The key goes to the window handle, so the window must be active first or Escape may land
  // elsewhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());  // hidden, as Cancel does
  // Reading the parent after Escape relies on the window still existing, owned by its owner.
  EXPECT_EQ(w->parent(), &owner);
}

TEST(AddDirectory, SearchListsFoundMediaAndAddsOnce) {
  mqtest::TempFolder tmp;
  // Files at three depths, plus a .txt and a file with no extension, which must both be left out
  // of the list.
  for (const char* f : {"a.jpg", "song.MID", "notes.txt", "sub/clip.mi", "sub/deeper/picture.tif", "sub/noext"})
    ASSERT_TRUE(mqtest::WriteFile(tmp.file(f), "x"));
  QStringList added;
  // The callback records every file the window hands to the project, in the order it hands them.
  TfrmAddDirectory w([&](const QString& f) { added << f; });
  EXPECT_EQ(w.windowTitle(), "Add Directory");

  // Typing a folder name does not search; Enter does.
  QTest::keyClicks(w.deStart->Edit(), tmp.path());
  EXPECT_EQ(w.lvFiles->topLevelItemCount(), 0);
  QTest::keyClick(w.deStart->Edit(), Qt::Key_Return);
  const QString base = tmp.path() + "/";
  const QStringList want = {base + "a.jpg", base + "song.MID", base + "sub/clip.mi", base + "sub/deeper/picture.tif"};
  EXPECT_EQ(w.ListedFiles(), want);
  // The title reads "Searching" while a walk runs, as the nested-walk case checks, and must return
  // to "Add Directory" afterwards.
  EXPECT_EQ(w.windowTitle(), "Add Directory");

  // A second search adds to the rows of the first.
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(w.ListedFiles().size(), 8);

  // Button2 hands over each listed row in list order and then empties the list, so a second click
  // has nothing to add.
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  EXPECT_EQ(added, want + want);
  EXPECT_EQ(w.lvFiles->topLevelItemCount(), 0);
  QTest::mouseClick(w.Button2, Qt::LeftButton);  // twice in a row: nothing more
  EXPECT_EQ(added.size(), 8);
}

TEST(AddDirectory, BrowsingSearchesAndCancelOnlyHides) {
  mqtest::TempFolder tmp;
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("x.png"), "x"));
  // The queued folder answer stands in for the folder picker; the browse button searches the
  // chosen folder at once.
  ScopedFakeDialogs dialogs;
  dialogs.fake.folderAnswers.push_back(tmp.path());
  // With no owner, the window belongs to nobody, so it is deleted by hand at the end.
  TfrmAddDirectory* w = TfrmAddDirectory::ShowNew({});
  EXPECT_TRUE(w->isVisible());
  w->deStart->Button()->click();
  EXPECT_EQ(w->ListedFiles(), QStringList{tmp.path() + "/x.png"});
  // Button3 only hides the window; the row added afterwards joins the earlier one, giving 2.
  QTest::mouseClick(w->Button3, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  w->AddCandidate("/elsewhere/b.bmp");  // still alive
  EXPECT_EQ(w->ListedFiles().size(), 2);
  delete w;
}

TEST(AddDirectory, NoSecondWalkWhileOneRuns) {
  mqtest::TempFolder tmp;
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("a.jpg"), "x"));
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("b.jpg"), "x"));
  TfrmAddDirectory w({});
  w.deStart->setText(tmp.path());
  int nested = 0;
  // The original handler is kept so that each found file is still listed after the nested call.
  auto found = w.TreeScanner1.OnFileFound;
  w.TreeScanner1.OnFileFound = [&](TTreeScanner& s) {
    EXPECT_EQ(w.windowTitle(), "Searching");
    // A Search started while a walk runs must return without starting a second walk; otherwise
    // nested would exceed 2 or files would be listed twice.
    w.Search();  // as if Enter were pressed again while window messages run
    ++nested;
    found(s);
  };
  w.Search();
  EXPECT_EQ(nested, 2);
  // Two files give two handler calls and exactly two rows, so the nested calls added nothing.
  EXPECT_EQ(w.ListedFiles().size(), 2);
}

TEST(AddDirectory, AFolderThatDoesNotExistFindsNothing) {
  TfrmAddDirectory w({});
  w.deStart->setText("/no/such/folder/here");
  w.Search();
  // A folder that cannot be opened yields no rows.
  EXPECT_EQ(w.lvFiles->topLevelItemCount(), 0);
}

namespace {
struct TipsFixture : ::testing::Test {
  mqtest::TempFolder prog;
  void SetUp() override {
    // The dialog keeps its tip index and lines in shared state, and the setting survives between
    // runs; both are cleared so that one case cannot start another on a leftover tip.
    TfrmTips::ResetSharedState();
    TRegSettings("Orbenware\\Kestrow").EraseSection("Tips");
    // Three lines, the middle one empty, which the dialog replaces with its help invitation.
    ASSERT_TRUE(mqtest::WriteFile(prog.file("tips.tpf"), "First tip\n\nThird tip\n"));
  }
  QString Stored() { return TRegSettings("Orbenware\\Kestrow").ReadString("Tips", "txtTipNum.Text", "<none>"); }
};
}  // namespace

TEST_F(TipsFixture, NextAndLastWrapAndStop) {
  TfrmTips d(nullptr, prog.path());
  d.FormCreate();
  EXPECT_EQ(d.tip->toPlainText(), "First tip");
  // The empty middle line is counted, giving 3.
  EXPECT_EQ(TfrmTips::LineCount(), 3);
  // Last does not wrap at the first tip; only Next wraps.
  QTest::mouseClick(d.btnLastTip, Qt::LeftButton);  // at 0 stays at 0
  EXPECT_EQ(TfrmTips::CurrentTip(), 0);
  QTest::mouseClick(d.btnNextTip, Qt::LeftButton);
  // The empty line: without a help page beside the program, the invitation holds no link.
  EXPECT_EQ(d.tip->toPlainText(), "The Movra Quindle Help tells more about every window and command.");
  EXPECT_FALSE(d.tip->toHtml().contains("href"));
  // The number box shows the zero-based index of the tip on screen.
  EXPECT_EQ(d.txtTipNum->text(), "1");
  QTest::mouseClick(d.btnNextTip, Qt::LeftButton);
  EXPECT_EQ(d.tip->toPlainText(), "Third tip");
  // Next on index 2 of 3 wraps to 0.
  QTest::mouseClick(d.btnNextTip, Qt::LeftButton);  // 2 -> 0
  EXPECT_EQ(d.tip->toPlainText(), "First tip");
  EXPECT_EQ(TfrmTips::CurrentTip(), 0);
}

TEST_F(TipsFixture, OkStoresTheFollowingTipAndTheCheckBox) {
  {
    TfrmTips d(nullptr, prog.path());
    d.FormCreate();
    d.btnNextTipClick();
    d.btnNextTipClick();
    d.CheckBox1->setChecked(true);
    // OK stores the index after the one shown, so the next run opens on a new tip; from 2 of 3
    // that wraps to 0.
    QTest::mouseClick(d.btnOK, Qt::LeftButton);  // at tip 2: stores 0
  }
  EXPECT_EQ(Stored(), "0");
  // Clearing the shared state makes the next dialog read its index and check box from the stored
  // settings, as a fresh start does.
  TfrmTips::ResetSharedState();  // a new run of the program
  TfrmTips d(nullptr, prog.path());
  d.FormCreate();
  EXPECT_TRUE(d.CheckBox1->isChecked());
  EXPECT_EQ(d.tip->toPlainText(), "First tip");
  d.btnNextTipClick();
  // Tip 1 is shown, so OK stores 2.
  QTest::mouseClick(d.btnOK, Qt::LeftButton);
  EXPECT_EQ(Stored(), "2");
}

TEST_F(TipsFixture, StoredNumbersAreClampedToTheFile) {
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {{"2", "Third tip"}, {"7", "Third tip"}, {"-4", "First tip"}, {"abc", "First tip"}, {"", "First tip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TfrmTips::ResetSharedState();
    TRegSettings("Orbenware\\Kestrow").WriteString("Tips", "txtTipNum.Text", c.stored);
    TfrmTips d(nullptr, prog.path());
    d.FormCreate();
    EXPECT_EQ(d.tip->toPlainText(), c.shown);
  }
}

TEST_F(TipsFixture, MissingFileShowsNoDialog) {
  ScopedFakeDialogs dialogs;
  mqtest::TempFolder empty;
  bool opened = false;
  // If the tips dialog opened, this handler would set opened and close it.
  mqtest::OnNextModal<TfrmTips>([&](TfrmTips* d) {
    opened = true;
    d->reject();
  }, 50);
  // With tips.tpf missing, ShowTips returns false after one message giving the full path and the
  // system's reason.
  EXPECT_FALSE(ShowTips(nullptr, empty.path()));
  EXPECT_EQ(dialogs.fake.Messages().size(), 1u);
  EXPECT_EQ(dialogs.fake.Messages()[0],
            "Cannot open file \"" + empty.file("tips.tpf") + "\". No such file or directory.");
  // Pending events run here, so a queued open would have set opened before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
}

TEST_F(TipsFixture, TheInvitationLinksTheHelpBesideTheProgram) {
  // A help page next to the tips file turns the invitation into a link.
  ASSERT_TRUE(mqtest::WriteFile(prog.file("Movra_Quindle.html"), "<html><body>Help</body></html>"));
  ScopedRecordingLauncher launcher;
  TfrmTips d(nullptr, prog.path());
  d.FormCreate();
  d.btnNextTipClick();  // the empty line
  const QUrl page = QUrl::fromLocalFile(QFileInfo(prog.file("Movra_Quindle.html")).absoluteFilePath());
  // The link must hold the page's absolute file URL in its fully encoded form.
  EXPECT_TRUE(d.tip->toHtml().contains(page.toString(QUrl::FullyEncoded))) << d.tip->toHtml().toStdString();
  EXPECT_EQ(d.tip->toPlainText(), "The Movra Quindle Help tells more about every window and command: Movra Quindle Help");
  // Clicking the link sends the URL to the recording launcher once, so no browser opens.
  d.tipURLClick(page);
  ASSERT_EQ(launcher.fake.calls.size(), 1u);
  EXPECT_EQ(launcher.fake.calls[0].target, page.toString());
}

TEST(About, CaptionAndOk) {
  TfrmAbout a;
  EXPECT_EQ(a.windowTitle(), "About - Movra Quindle");
  // Clicking OK must end exec with Accepted.
  mqtest::OnNextModal<TfrmAbout>([](TfrmAbout* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); });
  EXPECT_EQ(a.exec(), QDialog::Accepted);
}
