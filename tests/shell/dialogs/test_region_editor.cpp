// Hot regions: their storage and the Region Editor.
#include "editors/uAction.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/RegionStore.h"
#include "shell/dialogs/uRegions.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mq;

// The table sets the rules: commas or spaces separate fields, spaces around a field are dropped,
// quotes keep commas and spaces inside, a doubled quote inside quotes becomes one, an unclosed
// quote runs to the end, text after a closing quote starts a new field, "a," ends in an empty
// field, and empty text gives no fields.
TEST(RegionFields, SplitTable) {
  struct Case {
    const char* text;
    QStringList items;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {}},
      {"  a , b ", {"a", "b"}},
      {"\"x y\",\"1,2\"", {"x y", "1,2"}},
      {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}},
      {"\"open", {"open"}},
      {"\"a\"b", {"a", "b"}},
      {",\"\"", {"", ""}},
      {"\"1\",\"2\",\"3\",\"4\",\"\"", {"1", "2", "3", "4", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitRegionFields(c.text), c.items);
  }
}

TEST(RegionStore, ReadTable) {
  TBigIniFile ini;
  ini.LoadFromText(
      "[pic.jpg]\nTotal=5\n"
      "Region0=\"1\",\"2\",\"30\",\"40\",\"JUMP(1)\"\n"
      "Region1=\"5\",\"6\",\"7\",\"8\"\n"          // four fields: empty action
      "Region2=\"1\",\"2\",\"3\"\n"                 // too few: skipped
      "Region4=9,9,10,10,\"SHOWMESSAGE(\"\"a, b\"\")\"\n"
      "Region5=\"0\",\"0\",\"1\",\"1\",\"beyond\"\n"  // the key at index Total is read as well
      "[neg.jpg]\nTotal=-1\nRegion0=\"1\",\"1\",\"1\",\"1\",\"x\"\n");
  // The section is found whatever its case. Keys 0 to Total are read, Total included: Region3 is
  // missing and Region2 has too few fields, so the four records come from indices 0, 1, 4 and 5,
  // each with "Region" as its first field.
  const auto r = ReadRegions(ini, "PIC.JPG");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], (TRegionRec{"Region", "1", "2", "30", "40", "JUMP(1)"}));
  EXPECT_EQ(r[1], (TRegionRec{"Region", "5", "6", "7", "8", ""}));
  EXPECT_EQ(r[2], (TRegionRec{"Region", "9", "9", "10", "10", "SHOWMESSAGE(\"a, b\")"}));
  EXPECT_EQ(r[3].Action, "beyond");
  // A negative Total gives no records, and so does a missing section.
  EXPECT_TRUE(ReadRegions(ini, "neg.jpg").empty());
  EXPECT_TRUE(ReadRegions(ini, "none.jpg").empty());
}

TEST(RegionStore, HugeTotalIsBounded) {
  TBigIniFile ini;
  ini.LoadFromText("[p.bmp]\nTotal=2000000000\nRegion0=\"1\",\"2\",\"3\",\"4\",\"a\"\n");
  // A Total of two billion must not make the reader walk that many keys; the one key present is
  // still returned.
  const auto r = ReadRegions(ini, "p.bmp");
  ASSERT_EQ(r.size(), 1u);
}

TEST(RegionStore, WriteIsReadBackByAnIndependentSplitter) {
  TBigIniFile ini;
  // Region2 and Other are old keys that the write must remove.
  ini.LoadFromText("[a.jpg]\nTotal=3\nRegion2=old\nOther=gone\n");
  const std::vector<TRegionRec> regions = {{"Region", "1", "2", "3", "4", "SHOWMESSAGE(\"He said \"\"hi\"\"\")"},
                                           {"Region", "10", "20", "5", "6", ""}};
  WriteRegions(ini, "a.jpg", regions);
  EXPECT_EQ(ini.ReadSection("a.jpg"), QStringList({"Region0", "Region1", "Total"}));
  EXPECT_EQ(ini.ReadString("a.jpg", "Total", ""), "2");
  // Every field is written quoted, so an empty action becomes "".
  EXPECT_EQ(ini.ReadString("a.jpg", "Region1", ""), "\"10\",\"20\",\"5\",\"6\",\"\"");
  EXPECT_EQ(ReadRegions(ini, "a.jpg"), regions);

  // Python's csv reader follows the same quoting rules for these values.
  mqtest::TempFolder tmp;
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("v.txt"), ini.ReadString("a.jpg", "Region0", "").toUtf8()));
  // Python's csv module reads Region0 back: the action's own doubled quotes were doubled again on
  // write and are undone once by the reader, giving 5 fields and the original action.
  const auto res = mqtest::RunPython(
      "import csv,sys\nrow=next(csv.reader(open(sys.argv[1],encoding='utf-8')))\nprint(len(row));print(row[4])",
      {tmp.file("v.txt")});
  ASSERT_EQ(res.exitCode, 0) << res.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(res.out).trimmed(), "5\nSHOWMESSAGE(\"He said \"\"hi\"\"\")");

  // Writing an empty list leaves only Total, set to 0.
  WriteRegions(ini, "a.jpg", {});
  EXPECT_EQ(ini.ReadSection("a.jpg"), QStringList({"Total"}));
  EXPECT_EQ(ini.ReadString("a.jpg", "Total", ""), "0");
}

namespace {
struct RegionFixture : ::testing::Test {
  mqtest::TempFolder work;
  void SetUp() override {
    // A 120 by 80 JPEG, so the picture page has a real image to click on.
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(work.file("photo.jpg"), "JPG"));
  }
  QString iniPath() const { return work.file("project.ini"); }
  // The editor works in the temp folder and reads its regions from project.ini there (iniPath).
  std::unique_ptr<TfrmRegions> Open() {
    auto e = std::make_unique<TfrmRegions>(work.path());
    e->SlideFileName = "photo.jpg";
    e->LoadRegions();
    return e;
  }
  void Define(TfrmRegions& e, QPoint a, QPoint b) {
    e.show();
    // Button4 opens the picture page. The first click sets one corner; the second, with any mouse
    // button, sets the other and returns to the list page.
    QTest::mouseClick(e.Button4, Qt::LeftButton);
    ASSERT_EQ(e.PageControl1->currentWidget(), e.tsImage);
    EXPECT_EQ(e.lblStatus->text(), "Click The Top Left Hand Corner");
    QTest::mouseMove(e.Image1, a);
    QTest::mouseClick(e.Image1, Qt::LeftButton, {}, a);
    EXPECT_EQ(e.lblStatus->text(), "Click The Bottom Right Hand Corner");
    EXPECT_EQ(e.PageControl1->currentWidget(), e.tsImage);
    QTest::mouseClick(e.Image1, Qt::RightButton, {}, b);  // any button
    EXPECT_EQ(e.PageControl1->currentWidget(), e.tsRegions);
  }
  QStringList Row(TfrmRegions& e, int i) {
    QStringList l;
    // Reads the six columns of row i: the constant "Region", four numbers and the action.
    for (int c = 0; c < 6; ++c) l << e.lvRegions->topLevelItem(i)->text(c);
    return l;
  }
};
}  // namespace

TEST_F(RegionFixture, DefineWithTwoClicksThenAdd) {
  auto e = Open();
  EXPECT_EQ(e->windowTitle(), "Region Editor");
  EXPECT_EQ(e->PageControl1->currentWidget(), e->tsRegions);
  EXPECT_EQ(e->lblStatus->text(), "Click Top Left Corner");
  // The click at (10, 15) fills Top with 10 and Left with 15, and the one at (60, 40) fills Right
  // with 60 and Bottom with 40: x goes to Top and Right, y to Left and Bottom.
  Define(*e, {10, 15}, {60, 40});
  EXPECT_EQ(e->seTop->value(), 10);
  EXPECT_EQ(e->seLeft->value(), 15);
  EXPECT_EQ(e->seRight->value(), 60);
  EXPECT_EQ(e->seBottom->value(), 40);
  EXPECT_EQ(e->lvRegions->topLevelItemCount(), 0);  // Define only fills the boxes
  e->txtAction->setText("NEXT()");
  // Button1 adds a row built from the four boxes and the action text.
  QTest::mouseClick(e->Button1, Qt::LeftButton);
  EXPECT_EQ(Row(*e, 0), QStringList({"Region", "10", "15", "60", "40", "NEXT()"}));
  QTest::mouseMove(e->Image1, {7, 9});
  // Bottom-right first: stored as clicked, not ordered.
  Define(*e, {50, 50}, {5, 6});
  QTest::mouseClick(e->Button1, Qt::LeftButton);
  // The corner boxes and the action "NEXT()" keep their values between definitions, so the second
  // row reuses the action.
  EXPECT_EQ(Row(*e, 1), QStringList({"Region", "50", "50", "5", "6", "NEXT()"}));
}

TEST_F(RegionFixture, PointerPositionInPictureCoordinates) {
  auto e = Open();
  e->show();
  e->Button4Click();
  // The position is shown as "(x/y)" in picture coordinates.
  e->Image1MouseMove(33, 44);
  EXPECT_EQ(e->Label7->text(), "(33/44)");
}

TEST_F(RegionFixture, PictureThatCannotLoadStaysOnTheList) {
  ScopedFakeDialogs dialogs;
  ASSERT_TRUE(mqtest::WriteFile(work.file("bad.jpg"), "no picture"));
  auto e = std::make_unique<TfrmRegions>(work.path());
  e->SlideFileName = "bad.jpg";
  // Clicking Button4 on a file that is not a picture gives one message and stays on the list page.
  QTest::mouseClick(e->Button4, Qt::LeftButton);
  EXPECT_EQ(e->PageControl1->currentWidget(), e->tsRegions);
  EXPECT_EQ(dialogs.fake.Messages().size(), 1u);
}

// A slide picture refused for its size: the editor says why, with the
// size, and stays on the list.
TEST_F(RegionFixture, APictureRefusedForItsSizeIsToldWithItsReason) {
  const QStringList names = mqtest::WriteTooLargePictures(work.path());
  // An empty list means the helper could not write any of the pictures.
  ASSERT_FALSE(names.isEmpty()) << "Pillow could not write the pictures";
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ScopedFakeDialogs dialogs;
    auto e = std::make_unique<TfrmRegions>(work.path());
    e->SlideFileName = name;
    e->show();
    QTest::mouseClick(e->Button4, Qt::LeftButton);
    EXPECT_EQ(e->PageControl1->currentWidget(), e->tsRegions);
    // Exactly one message per picture; its text must name the picture and the size that caused the
    // refusal.
    ASSERT_EQ(dialogs.fake.Messages().size(), 1);
    const QString text = dialogs.fake.Messages()[0];
    EXPECT_TRUE(mqtest::TellsWhyThePictureWasRefused(name, text));
  }
}

TEST_F(RegionFixture, ActionEditedThroughThePrefilledBuilder) {
  auto e = Open();
  // A lower-case verb with a parameter that holds a space.
  e->txtAction->setText("image_load(pic one.jpg)");
  QString verb, params, description;
  mqtest::OnNextModal<TfrmAction>([&](TfrmAction* a) {
    verb = a->cboAction->currentText();
    params = a->cboParams->text();
    description = a->lblDescription->text();
    a->cboParams->setText("other.jpg");
    a->accept();
  });
  e->txtAction->Button()->click();
  // The builder opens with the verb upper-cased and the text between the parentheses as its
  // parameter.
  EXPECT_EQ(verb, "IMAGE_LOAD");
  EXPECT_EQ(params, "pic one.jpg");
  EXPECT_EQ(description, "Change current image without changing show position");
  // Accepting writes the verb and parameter back as VERB(params).
  EXPECT_EQ(e->txtAction->text(), "IMAGE_LOAD(other.jpg)");

  // Cancel leaves the box as it was; a text without "(" opens with no verb.
  e->txtAction->setText("garbage");
  // AnswerNextModal with false rejects the dialog after the lambda has read its fields.
  mqtest::AnswerNextModal<TfrmAction>(false, [&](TfrmAction* a) {
    verb = a->cboAction->currentText();
    params = a->cboParams->text();
  });
  e->txtActionButtonClick();
  EXPECT_EQ(verb, "");
  EXPECT_EQ(params, "");
  EXPECT_EQ(e->txtAction->text(), "garbage");
}

TEST_F(RegionFixture, DeleteRenumbersAndQuotesSurviveSaveAndReload) {
  {
    auto e = Open();
    EXPECT_EQ(e->lvRegions->topLevelItemCount(), 0);
    // Actions holding commas, doubled quotes and spaces must survive both the writer and the field
    // splitter.
    const char* actions[] = {"JUMP(1)", "SHOWMESSAGE(\"Hello, \"\"world\"\"\")", "POPUP(1,2,3,4,NONE,\"a b.jpg\")"};
    int x = 0;
    for (const char* a : actions) {
      // The boxes get x to x+3, so the rows are 0-3, 10-13 and 20-23.
      e->seTop->setValue(x);
      e->seLeft->setValue(x + 1);
      e->seRight->setValue(x + 2);
      e->seBottom->setValue(x + 3);
      e->txtAction->setText(a);
      e->Button1Click();
      x += 10;
    }
    e->lvRegions->setCurrentItem(e->lvRegions->topLevelItem(0));
    // Deleting row 0 leaves the 10 and 20 rows, which are saved as Region0 and Region1.
    QTest::mouseClick(e->Button3, Qt::LeftButton);
    mqtest::OnNextModal<TfrmRegions>([](TfrmRegions* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
    EXPECT_EQ(e->exec(), QDialog::Accepted);
  }
  const TBigIniFile ini(iniPath());
  EXPECT_EQ(ini.ReadString("photo.jpg", "Total", ""), "2");
  // left(19) takes the four quoted numbers: 4 times 4 characters plus 3 commas.
  EXPECT_EQ(ini.ReadString("photo.jpg", "Region0", "").left(19), "\"10\",\"11\",\"12\",\"13\"");
  // No Region2 may remain from when there were three rows.
  EXPECT_FALSE(ini.ValueExists("photo.jpg", "Region2"));
  auto again = Open();
  ASSERT_EQ(again->lvRegions->topLevelItemCount(), 2);
  EXPECT_EQ(Row(*again, 0), QStringList({"Region", "10", "11", "12", "13", "SHOWMESSAGE(\"Hello, \"\"world\"\"\")"}));
  EXPECT_EQ(Row(*again, 1), QStringList({"Region", "20", "21", "22", "23", "POPUP(1,2,3,4,NONE,\"a b.jpg\")"}));
}

TEST_F(RegionFixture, CancelWritesNothing) {
  ASSERT_TRUE(mqtest::WriteFile(iniPath(), "[photo.jpg]\nTotal=1\nRegion0=\"1\",\"2\",\"3\",\"4\",\"EXIT()\"\n"));
  const QByteArray before = mqtest::ReadFile(iniPath());
  auto e = Open();
  ASSERT_EQ(e->lvRegions->topLevelItemCount(), 1);
  e->lvRegions->setCurrentItem(e->lvRegions->topLevelItem(0));
  e->Button3Click();
  EXPECT_EQ(e->lvRegions->topLevelItemCount(), 0);
  mqtest::OnNextModal<TfrmRegions>([](TfrmRegions* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
  EXPECT_EQ(e->exec(), QDialog::Rejected);
  // Delete followed by Cancel leaves project.ini byte for byte as it was.
  EXPECT_EQ(mqtest::ReadFile(iniPath()), before);
}

TEST_F(RegionFixture, EmptySectionSavesOnlyTotal) {
  auto e = Open();
  // With no rows, SaveRegions still succeeds and writes only Total=0.
  ASSERT_TRUE(e->SaveRegions());
  const TBigIniFile ini(iniPath());
  EXPECT_EQ(ini.ReadSection("photo.jpg"), QStringList({"Total"}));
  EXPECT_EQ(ini.ReadString("photo.jpg", "Total", ""), "0");
}

TEST_F(RegionFixture, DoubleClickCopiesAndUpdateReplaces) {
  // The section is written as [PHOTO.JPG] and is still found for photo.jpg; Region1 has "x" in
  // place of a number.
  ASSERT_TRUE(mqtest::WriteFile(iniPath(), "[PHOTO.JPG]\nTotal=2\nRegion0=\"1\",\"2\",\"3\",\"4\",\"EXIT()\"\n"
                                       "Region1=\"x\",\"2\",\"3\",\"4\",\"BAD()\"\n"));
  ScopedFakeDialogs dialogs;
  auto e = Open();
  ASSERT_EQ(e->lvRegions->topLevelItemCount(), 2);
  e->lvRegions->setCurrentItem(e->lvRegions->topLevelItem(0));
  // A double click copies the current row into the boxes and the action.
  e->lvRegionsDblClick();
  EXPECT_EQ(e->seTop->value(), 1);
  EXPECT_EQ(e->seBottom->value(), 4);
  EXPECT_EQ(e->txtAction->text(), "EXIT()");
  e->seRight->setValue(99);
  e->txtAction->setText("BACK()");
  // Button2 replaces the current row with the values in the boxes.
  QTest::mouseClick(e->Button2, Qt::LeftButton);
  EXPECT_EQ(Row(*e, 0), QStringList({"Region", "1", "2", "99", "4", "BACK()"}));

  // A number that is not one: the conversion error is shown.
  e->lvRegions->setCurrentItem(e->lvRegions->topLevelItem(1));
  // Emitting the tree's signal directly checks that a double click is wired to the same copy step.
  emit e->lvRegions->itemDoubleClicked(e->lvRegions->topLevelItem(1), 0);
  ASSERT_EQ(dialogs.fake.Messages().size(), 1u);
  // The message quotes the text that failed to convert.
  EXPECT_TRUE(dialogs.fake.Messages()[0].contains("'x'"));

  // Update and Delete without a selected row do nothing.
  e->lvRegions->clearSelection();
  e->Button2Click();
  e->Button3Click();
  // Both rows remain after Update and Delete with no row selected.
  EXPECT_EQ(e->lvRegions->topLevelItemCount(), 2);
}

TEST_F(RegionFixture, ASlideWithoutAFileNameHasNoSection) {
  // "C:\pics\" has no bare name either.
  for (const char* name : {"", "C:\\pics\\"}) {
    SCOPED_TRACE(name);
    // project.ini holds only the [O] section, which must stay untouched.
    ASSERT_TRUE(mqtest::WriteFile(iniPath(), "[O]\nCaption=x\n"));
    const QByteArray before = mqtest::ReadFile(iniPath());
    TfrmRegions e(work.path());
    e.SlideFileName = name;
    e.LoadRegions();
    EXPECT_EQ(e.lvRegions->topLevelItemCount(), 0);
    // Button1 adds a row, but with no bare name there is no section to write it to, so OK must
    // leave the file unchanged.
    e.Button1Click();  // a row is added, yet there is nowhere to store it
    mqtest::OnNextModal<TfrmRegions>([](TfrmRegions* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
    EXPECT_EQ(e.exec(), QDialog::Accepted);
    EXPECT_EQ(mqtest::ReadFile(iniPath()), before);
  }
}
