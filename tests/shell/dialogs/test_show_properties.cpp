// The Show Properties dialog: load, save and the compile choices.
#include "editors/uAction.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uShowProperties.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mq;

namespace {

// Each test gets its own temporary folder, and the dialog is pointed at it through work.path().
// Its options file is project.ini in that folder.
struct ShowPropsFixture : ::testing::Test {
  mqtest::TempFolder work;
  // The name is lower case. OptionsFileFoundWithoutRegardToCase writes "Project.INI" instead to
  // show that lookup ignores case.
  QString ini() const { return work.file("project.ini"); }
  // A fresh TBigIniFile is built on every call, so it reflects whatever the dialog has saved to
  // disk by that moment.
  TBigIniFile Read() const { return TBigIniFile(ini()); }
  // The ASSERT sits in a void helper, so a failed write returns only from Write. The test is
  // marked failed but carries on.
  void Write(const QString& text) { ASSERT_TRUE(mqtest::WriteFile(ini(), text.toUtf8())); }
};

// Collects column 0 of the top-level items in display order, so sorting and deleting are checked
// as the user would see them.
QStringList Rows(QTreeWidget* t) {
  QStringList l;
  for (int i = 0; i < t->topLevelItemCount(); ++i) l << t->topLevelItem(i)->text(0);
  return l;
}

}  // namespace

// With no options file, every control shows its built-in default. For example, the transition list
// sits on index 127, whose text is "Image Transition 127", and the show speed slider sits at 5.
TEST_F(ShowPropsFixture, DefaultsWhenKeysAreMissing) {
  TfrmShowProperties d(work.path(), {});
  EXPECT_EQ(d.windowTitle(), "Show Properties");
  EXPECT_EQ(d.txtCaption->text(), "");
  EXPECT_EQ(d.txtBookTitle->text(), "");
  EXPECT_EQ(d.txtVantelName->text(), "Start");
  EXPECT_EQ(d.tbShowSpeed->value(), 5);
  // Loading leaves the label on its plain caption. It only changes once the slider moves, as
  // SliderLabelAndTransitionList shows.
  EXPECT_EQ(d.lblSpeed->text(), "Show &Speed");
  EXPECT_EQ(d.tbTransitionSpeed->value(), 4);
  EXPECT_EQ(d.cboTransition->currentIndex(), 127);
  EXPECT_EQ(d.cboTransition->currentText(), "Image Transition 127");
  EXPECT_EQ(d.seFormWidth->value(), 1024);
  EXPECT_EQ(d.seFormHeight->value(), 768);
  EXPECT_EQ(d.seFormTop->value(), 0);
  EXPECT_EQ(d.seFormLeft->value(), 0);
  EXPECT_EQ(d.cboCompressionLevel->currentText(), "Maximum");
  EXPECT_EQ(d.CompileAsIndex(), 0);
  EXPECT_EQ(d.cboCaptionStyle->currentText(), "csWind");
  EXPECT_EQ(d.cboCaptionPosition->currentText(), "cpTop");
  EXPECT_EQ(d.cboWindowState->currentText(), "wsNormal");
  EXPECT_EQ(d.cboBGColor->currentText(), "White");
  EXPECT_EQ(d.cboForeColor->currentText(), "Black");
  EXPECT_TRUE(d.rbPlayInOrder->isChecked());
  // Exactly these three boxes start ticked. The loop walks every QCheckBox child, so any new box
  // whose default is ticked must be added to this list.
  const QList<QCheckBox*> ticked = {d.chkCreateAutoRunFile, d.chkAutoRun, d.chkCaptionsVisible};
  for (QCheckBox* c : d.findChildren<QCheckBox*>()) {
    SCOPED_TRACE(c->objectName().toStdString());
    EXPECT_EQ(c->isChecked(), ticked.contains(c));
  }
  // The HTML tab exists and is never shown.
  const int html = d.pages->indexOf(d.txtHeading->parentWidget());
  ASSERT_GE(html, 0);
  EXPECT_EQ(d.pages->tabText(html), "&Basic HTML Show");
  EXPECT_FALSE(d.pages->isTabVisible(html));
}

// Ctrl+Tab and Ctrl+Shift+Tab, sent to the current page, must skip the hidden page and still visit
// every other one.
TEST_F(ShowPropsFixture, KeyboardNeverReachesTheHiddenHtmlPage) {
  TfrmShowProperties d(work.path(), {});
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QWidget* html = d.txtHeading->parentWidget();
  // count() includes the hidden tab, so the user can reach pages - 1 of them.
  const int pages = d.pages->count();
  // Ctrl+Tab and Ctrl+Shift+Tab, twice round, from every page the user can reach.
  struct Key {
    const char* name;
    Qt::KeyboardModifiers mods;
  };
  for (const Key k : {Key{"Ctrl+Tab", Qt::ControlModifier}, Key{"Ctrl+Shift+Tab", Qt::ControlModifier | Qt::ShiftModifier}}) {
    SCOPED_TRACE(k.name);
    d.pages->setCurrentIndex(0);
    QSet<int> seen;
    // 2 * pages presses goes round at least twice. With 5 tabs that is 10 presses over 4 reachable
    // pages, enough to cross the hidden one in both directions.
    for (int i = 0; i < 2 * pages; ++i) {
      QTest::keyClick(d.pages->currentWidget(), Qt::Key_Tab, k.mods);
      EXPECT_NE(d.pages->currentWidget(), html) << "after " << i + 1 << " presses";
      seen.insert(d.pages->currentIndex());
    }
    // Page 0 is counted too, because the cycle wraps back to it.
    EXPECT_EQ(seen.size(), pages - 1);  // every other page comes round
  }
}

// Loads unusual values and saves without touching anything: a font that is not installed, a colour
// written as $-prefixed hex text, transition 129, a negative FormTop and a comma inside an event's
// text. Every key that was in the file must come back as the same text, including the [Keep]
// section the dialog knows nothing of.
TEST_F(ShowPropsFixture, RoundTripOfEveryControl) {
  Write(
      "[O]\n"
      "Caption=My Caption\nBookTitle=Title\nBookAuthor=Author\nCopyrightOwner=Owner\nOwnerWebSite=http://x.example\n"
      "AutoRun=0\nBackground=/pics/back.jpg\nCaptionStyle=csSparkle\nCaptionPosition=cpMiddle\nCaptionsVisible=0\n"
      "ShowSpeed=240\nTransition=129\nTransitionSpeed=15\nRandomPlay=1\nFormTop=-20\nFormLeft=30\n"
      "FormWidth=1600\nFormHeight=900\nBGColor=$00123456\nFont=NoSuchFont Sans 77\nFormStyle=Tool Window\n"
      "WindowState=wsMaximized\nFullScreen=1\nCenterInWindow=1\nStretchToWindowSize=1\nHideTools=1\n"
      "ScreenCenter=1\nAlwaysOnTop=1\nCompression=3\nCompileVantel=1\nCompileSS=0\nOptimize=1\n"
      "VantelName=Go\nVantelOutDir=/out/cd\nCreateAutorun=0\n"
      "[Events]\nOnBack=BACK()\nOnForward=NEXT()\nOnPlay=PLAY()\nOnStop=STOP()\nOnAbout=ABOUT()\n"
      "OnSpeedChange=SET_TIMER(3)\nOnLoadShow=SHOWMESSAGE(\"a, b\")\nOnExitShow=EXIT()\nOnTimer=JUMP(2)\n"
      "[BGMusic]\nCount=3\n1=/m/c.mid\n2=/m/a.wav\n3=/m/b.mp3\n"
      "[H]\nDestination=/web\nCopyFiles=1\nBGColor=Teal\nForeColor=MyOwnColour\nHeading=Head\nBGImage=/h/bg.gif\n"
      "[Keep]\nOther=1\n");
  // The snapshot is taken before the dialog exists, so the comparison is against the file exactly
  // as written.
  const TBigIniFile before = Read();
  TCompileSettings out;
  {
    // The dialog lives in this block, so it is gone before the file is read back.
    TfrmShowProperties d(work.path(), {});
    EXPECT_EQ(d.cboFont->currentText(), "NoSuchFont Sans 77");
    EXPECT_EQ(d.cboCaptionStyle->currentText(), "csSparkle");
    // The stored colour text is shown as it stands, not turned into a colour name.
    EXPECT_EQ(d.cboColor->currentText(), "$00123456");
    EXPECT_EQ(Rows(d.lvBGMusic), QStringList({"/m/c.mid", "/m/a.wav", "/m/b.mp3"}));
    // CompileVantel=1 together with CompileSS=0 selects radio index 1.
    EXPECT_EQ(d.CompileAsIndex(), 1);
    EXPECT_EQ(d.cboOnLoadShow->text(), "SHOWMESSAGE(\"a, b\")");
    ASSERT_TRUE(d.SaveShowProperties());
    out = d.CompileSettings();
  }
  const TBigIniFile after = Read();
  // Only keys that were present before are compared here. Keys the dialog adds cannot fail this
  // loop and are checked below.
  for (const char* section : {"O", "Events", "BGMusic", "H", "Keep"}) {
    SCOPED_TRACE(section);
    for (const QString& key : before.ReadSection(section))
      EXPECT_EQ(after.ReadString(section, key, "<missing>"), before.ReadString(section, key, "<missing>"))
          << key.toStdString();
  }
  // The keys the dialog adds.
  EXPECT_EQ(after.ReadString("O", "CompileSA", ""), "0");
  // CompileSA and CompileFlash were not in the file and are written as "0".
  EXPECT_EQ(after.ReadString("O", "CompileFlash", ""), "0");
  // The stored Compression=3 comes back as the first member of the settings.
  EXPECT_EQ(out, (TCompileSettings{3, true, true, false, false}));
}

// Saving from defaults writes every key. The expected lists are in write order, so reordering the
// save code breaks this test.
TEST_F(ShowPropsFixture, SavedKeysAndOrder) {
  TfrmShowProperties d(work.path(), {});
  ASSERT_TRUE(d.SaveShowProperties());
  const TBigIniFile ini = Read();
  EXPECT_EQ(ini.ReadSection("Events"),
            QStringList({"OnBack", "OnForward", "OnPlay", "OnStop", "OnAbout", "OnSpeedChange", "OnLoadShow",
                         "OnExitShow", "OnTimer"}));
  EXPECT_EQ(ini.ReadSection("O"),
            QStringList({"Caption", "WindowState", "BookTitle", "BookAuthor", "CopyrightOwner", "OwnerWebSite",
                         "VantelOutDir", "VantelName", "CreateAutorun", "ShowSpeed", "FormWidth", "FormHeight",
                         "FormTop", "TransitionSpeed", "FormLeft", "Background", "StretchToWindowSize",
                         "ScreenCenter", "AlwaysOnTop", "CenterInWindow", "AutoRun", "Transition", "CaptionStyle",
                         "CaptionPosition", "CaptionsVisible", "Compression", "BGColor", "Font", "FormStyle",
                         "FullScreen", "HideTools", "CompileSS", "CompileFlash", "CompileVantel", "CompileSA",
                         "Optimize", "RandomPlay"}));
  EXPECT_EQ(ini.ReadSection("H"), QStringList({"Destination", "CopyFiles", "BGColor", "ForeColor", "Heading", "BGImage"}));
  // The defaults turn into text as follows: transition index 127 becomes "127", "Maximum"
  // compression becomes "2", and an empty music list leaves only Count=0.
  EXPECT_EQ(ini.ReadString("O", "Transition", ""), "127");
  EXPECT_EQ(ini.ReadString("O", "Compression", ""), "2");
  EXPECT_EQ(ini.ReadString("BGMusic", "Count", ""), "0");
  EXPECT_EQ(ini.ReadSection("BGMusic"), QStringList({"Count"}));
}

// The colour picker's answer is stored as text. Red (255, 0, 0) becomes "$000000FF", with red in
// the last two digits.
TEST_F(ShowPropsFixture, PickingRedStoresItsText) {
  ScopedFakeDialogs dialogs;
  dialogs.fake.colorAnswers.push_back(QColor(255, 0, 0));
  TfrmShowProperties d(work.path(), {});
  // Label9Click opens the colour dialog, and the fake hands out colorAnswers in the order they
  // were pushed.
  d.Label9Click();
  EXPECT_EQ(d.cboColor->currentText(), "$000000FF");
  // An invalid QColor counts as Cancel and leaves the text as it was.
  dialogs.fake.colorAnswers.push_back(QColor());  // cancelled: unchanged
  d.Label9Click();
  EXPECT_EQ(d.cboColor->currentText(), "$000000FF");
  ASSERT_TRUE(d.SaveShowProperties());
  EXPECT_EQ(Read().ReadString("O", "BGColor", ""), "$000000FF");
}

// Files added in one open dialog keep the order they were picked in. Sorting and deleting change
// what is saved.
TEST_F(ShowPropsFixture, MusicListOrderAddDeleteAndSort) {
  ScopedFakeDialogs dialogs;
  // A single open answer carries three files, added in this unsorted order.
  dialogs.fake.openAnswers.push_back({"/m/b.wav", "/m/c.mid", "/m/a.mp3"});
  TfrmShowProperties d(work.path(), {});
  d.btnAdd->click();
  ASSERT_TRUE(d.SaveShowProperties());
  EXPECT_EQ(Read().ReadNumberedList("BGMusic"), QStringList({"/m/b.wav", "/m/c.mid", "/m/a.mp3"}));

  // A click on the header sorts ascending, the next descending; the order shown is saved.
  emit d.lvBGMusic->header()->sectionClicked(0);
  EXPECT_EQ(Rows(d.lvBGMusic), QStringList({"/m/a.mp3", "/m/b.wav", "/m/c.mid"}));
  emit d.lvBGMusic->header()->sectionClicked(0);
  EXPECT_EQ(Rows(d.lvBGMusic), QStringList({"/m/c.mid", "/m/b.wav", "/m/a.mp3"}));
  // In descending order, rows 0 and 2 are c.mid and a.mp3, so deleting both leaves b.wav.
  d.lvBGMusic->topLevelItem(0)->setSelected(true);
  d.lvBGMusic->topLevelItem(2)->setSelected(true);
  d.btnDelete->click();
  ASSERT_TRUE(d.SaveShowProperties());
  const TBigIniFile ini = Read();
  EXPECT_EQ(ini.ReadNumberedList("BGMusic"), QStringList({"/m/b.wav"}));
  // Saving renumbers from 1, and the stale keys 2 and 3 are removed rather than left behind.
  EXPECT_FALSE(ini.ValueExists("BGMusic", "2"));
}

// start is what the main window passes in, and shown is the radio index picked from the file.
// afterLoad is what CompileSettings reports after Cancel, so the stored choice, not Cancel,
// decides the result. In the first case, CompileSS=1 wins over CompileVantel=1 and shows index 2.
TEST_F(ShowPropsFixture, CompileChoicesReachTheMainWindow) {
  struct Case {
    const char* stored;
    TCompileSettings start;
    int shown;
    TCompileSettings afterLoad;  // what the main window holds after Cancel
  } cases[] = {
      {"CompileSS=1\nCompileVantel=1\n", {}, 2, {2, false, true, true, false}},
      {"CompileVantel=1\n", {}, 1, {2, false, true, false, false}},
      {"CompileFlash=1\n", {1, true, false, false, true}, 2, {1, true, false, false, true}},
      {"", {0, false, true, true, false}, 0, {0, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Write(QString("[O]\n") + c.stored);
    {
      TfrmShowProperties d(work.path(), c.start);
      EXPECT_EQ(d.CompileAsIndex(), c.shown);
      // The next modal run of this dialog answers false, which rejects it as Cancel would.
      mqtest::AnswerNextModal<TfrmShowProperties>(false);
      d.exec();
      EXPECT_EQ(d.CompileSettings(), c.afterLoad);
    }
  }
  // A stored Flash choice is saved as the screen saver.
  Write("[O]\nCompileFlash=1\nCompileSS=0\nCompileVantel=0\n");
  TfrmShowProperties d(work.path(), {2, false, false, false, true});
  ASSERT_TRUE(d.SaveShowProperties());
  EXPECT_EQ(Read().ReadString("O", "CompileSS", ""), "1");
  EXPECT_EQ(Read().ReadString("O", "CompileFlash", ""), "0");
  EXPECT_EQ(d.CompileSettings(), (TCompileSettings{2, false, false, true, false}));
}

// Compression=7 has no entry in the list, so the combo has no current item. Because the combo
// cannot be edited, the 7 cannot be shown. Saving writes "-1", while CompileSettings falls back to
// choice 2.
TEST_F(ShowPropsFixture, CompressionOutsideTheListSavesMinusOne) {
  Write("[O]\nCompression=7\n");
  TfrmShowProperties d(work.path(), {0, false, false, false, false});
  EXPECT_EQ(d.cboCompressionLevel->currentIndex(), -1);
  EXPECT_FALSE(d.cboCompressionLevel->isEditable());
  ASSERT_TRUE(d.SaveShowProperties());
  EXPECT_EQ(Read().ReadString("O", "Compression", ""), "-1");
  EXPECT_EQ(d.CompileSettings().CompressionChoice, 2);
}

// Apply (Button3) writes at once. A later Cancel neither undoes that write nor stores the edit
// made after it. OK (Button1) writes the current text.
TEST_F(ShowPropsFixture, ApplyThenCancelKeepsWhatApplyWrote) {
  TfrmShowProperties d(work.path(), {});
  d.txtCaption->setText("Applied");
  QTest::mouseClick(d.Button3, Qt::LeftButton);
  d.txtCaption->setText("Not saved");
  // The callback runs once the dialog is in its modal loop, so the click is handled inside exec().
  mqtest::OnNextModal<TfrmShowProperties>([](TfrmShowProperties* s) { QTest::mouseClick(s->Button2, Qt::LeftButton); });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_EQ(Read().ReadString("O", "Caption", ""), "Applied");

  TfrmShowProperties ok(work.path(), {});
  ok.txtCaption->setText("By OK");
  mqtest::OnNextModal<TfrmShowProperties>([](TfrmShowProperties* s) { QTest::mouseClick(s->Button1, Qt::LeftButton); });
  EXPECT_EQ(ok.exec(), QDialog::Accepted);
  EXPECT_EQ(Read().ReadString("O", "Caption", ""), "By OK");
}

// Lookup ignores case. OptionsFile returns the real name, so saves go back into Project.INI rather
// than a new lower-case file.
TEST_F(ShowPropsFixture, OptionsFileFoundWithoutRegardToCase) {
  ASSERT_TRUE(mqtest::WriteFile(work.file("Project.INI"), "[O]\nCaption=Found\n"));
  TfrmShowProperties d(work.path(), {});
  EXPECT_EQ(d.txtCaption->text(), "Found");
  EXPECT_EQ(d.OptionsFile(), work.file("Project.INI"));
}

// The label text after a move is matched exactly, character for character.
TEST_F(ShowPropsFixture, SliderLabelAndTransitionList) {
  TfrmShowProperties d(work.path(), {});
  d.tbShowSpeed->setValue(17);
  EXPECT_EQ(d.lblSpeed->text(), "Show Speed (17 seconds");
  EXPECT_FALSE(d.cboTransition->isEditable());
  // The transition is stored as the list index, so index 0 is saved as "0".
  d.cboTransition->setCurrentIndex(0);
  ASSERT_TRUE(d.SaveShowProperties());
  EXPECT_EQ(Read().ReadString("O", "Transition", ""), "0");
  EXPECT_EQ(Read().ReadString("O", "ShowSpeed", ""), "17");
}

// ScopedFakeMedia records each media call in log, and failOpen makes opening the named file fail.
TEST_F(ShowPropsFixture, EventButtonsAndMusicPreview) {
  ScopedFakeMedia media;
  media.failOpen << "/m/bad.wav";
  Write("[BGMusic]\nCount=2\n1=/m/a.mid\n2=/m/bad.wav\n");
  auto d = std::make_unique<TfrmShowProperties>(work.path(), TCompileSettings{});
  // The action builder is filled and accepted. Its text must then land in the event field whose
  // button opened it.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* a) {
    a->Prefill("SET_TIMER(9)");
    a->accept();
  });
  d->cboOnTimer->Button()->click();
  EXPECT_EQ(d->cboOnTimer->text(), "SET_TIMER(9)");

  d->lvBGMusic->setCurrentItem(d->lvBGMusic->topLevelItem(0));
  d->lvBGMusicDblClick();
  d->lvBGMusic->setCurrentItem(d->lvBGMusic->topLevelItem(1));
  d->lvBGMusicDblClick();  // fails quietly
  // Starting a preview closes the one before it. The failed file is only logged as "fail", and no
  // play or close is recorded for it.
  EXPECT_EQ(media.log, QStringList({"open /m/a.mid", "play /m/a.mid", "close /m/a.mid", "fail /m/bad.wav"}));
  d->lvBGMusic->setCurrentItem(d->lvBGMusic->topLevelItem(0));
  d->lvBGMusicDblClick();
  // The log is cleared so that only the calls made on closing remain.
  media.log.clear();
  d->reject();  // closing stops the preview
  EXPECT_EQ(media.log, QStringList({"stop /m/a.mid", "close /m/a.mid"}));
}

// A folder stands where project.ini should be, so the write fails. OK reports exactly once, naming
// the file, and the dialog stays visible.
TEST_F(ShowPropsFixture, OkOnAnUnwritableFileReportsAndStaysOpen) {
  ScopedFakeDialogs dialogs;
  ASSERT_TRUE(QDir().mkpath(work.file("project.ini")));  // a folder where the file should be
  TfrmShowProperties d(work.path(), {});
  d.show();
  QTest::mouseClick(d.Button1, Qt::LeftButton);
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(dialogs.fake.Messages().size(), 1u);
  EXPECT_TRUE(dialogs.fake.Messages()[0].contains("project.ini"));
}

// Stored values 200, -5 and 130 have no list entry, so the list shows nothing selected. OK and two
// Applies leave the stored text unchanged, and only choosing an entry replaces it. Here index 129
// is saved as "129".
TEST_F(ShowPropsFixture, StoredTransitionOutsideTheListStaysUntilOneIsChosen) {
  for (const char* stored : {"200", "-5", "130"}) {
    SCOPED_TRACE(stored);
    Write(QStringLiteral("[O]\nTransition=%1\nCaption=old\n").arg(stored));
    {
      TfrmShowProperties d(work.path(), {});
      EXPECT_EQ(d.cboTransition->currentIndex(), -1);
      d.txtCaption->setText("new");
      mqtest::OnNextModal<TfrmShowProperties>([](TfrmShowProperties* s) { QTest::mouseClick(s->Button1, Qt::LeftButton); });
      EXPECT_EQ(d.exec(), QDialog::Accepted);
    }
    EXPECT_EQ(Read().ReadString("O", "Caption", ""), "new");
    EXPECT_EQ(Read().ReadString("O", "Transition", ""), stored);
    {
      TfrmShowProperties d(work.path(), {});  // Apply twice: still untouched
      QTest::mouseClick(d.Button3, Qt::LeftButton);
      QTest::mouseClick(d.Button3, Qt::LeftButton);
    }
    EXPECT_EQ(Read().ReadString("O", "Transition", ""), stored);
    {
      TfrmShowProperties d(work.path(), {});
      d.cboTransition->setCurrentIndex(129);
      ASSERT_TRUE(d.SaveShowProperties());
    }
    EXPECT_EQ(Read().ReadString("O", "Transition", ""), "129");
  }
}
