/*
 * Tests the screen saver's settings side: which mode the command-line switches select, how options
 * default and are stored per bare file name in an ini file, and how the settings dialog loads
 * them, stores them on OK and drops them on Cancel. The stored options persist between tests, so
 * the dialog tests share the "fresh.scr" key, and the first of them expects nothing stored under
 * it yet. The last two tests show the dialog and check its labels.
 */
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "saver/SaverSettings.h"
#include "saver/uAbout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace mq::saver;

TEST(SaverMode, SwitchesComeFromTheArgumentsOnly) {
  // Switches are accepted in either case and with ":n" or a following argument; any argument that
  // contains "/c" selects Settings even after "/s", and an unknown word gives Nothing.
  const struct { QStringList args; SaverMode mode; } cases[] = {
      {{}, SaverMode::Settings},
      {{"/s"}, SaverMode::Show},
      {{"/S"}, SaverMode::Show},
      {{"/c"}, SaverMode::Settings},
      {{"/c:1234"}, SaverMode::Settings},
      {{"/p", "4567"}, SaverMode::Preview},
      {{"/P:4567"}, SaverMode::Preview},
      {{"xyz"}, SaverMode::Nothing},
      {{"a/cb", "/s"}, SaverMode::Settings},  // an argument that merely holds "/c" counts
      {{"/s", "/c"}, SaverMode::Settings},
  };
  for (const auto& c : cases) EXPECT_EQ(ModeFromArguments(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST(SaverOptions, DefaultsThenStoredValuesPerFileName) {
  // With nothing stored, Transition 129 is the default, which the dialog shows as "None".
  const SaverOptions d = LoadSaverOptions("/home/carl/shows/trip.scr");
  EXPECT_TRUE(d.ShowCaptions);
  EXPECT_TRUE(d.BGMusic);
  EXPECT_EQ(d.ShowSpeed, 1);
  EXPECT_EQ(d.BGColor, "Black");
  EXPECT_EQ(d.Transition, 129);

  SaverOptions o;
  o.ShowCaptions = false;
  o.ShowSpeed = 17;
  o.BGColor = "Teal";
  o.Transition = 5;
  ASSERT_TRUE(SaveSaverOptions("/any/folder/trip.scr", o));
  const SaverOptions back = LoadSaverOptions("/other/trip.scr");  // the key is the bare file name
  EXPECT_FALSE(back.ShowCaptions);
  EXPECT_EQ(back.ShowSpeed, 17);
  EXPECT_EQ(back.BGColor, "Teal");
  EXPECT_EQ(back.Transition, 5);
  EXPECT_EQ(LoadSaverOptions("/any/folder/TRIP~1.SCR").ShowSpeed, 1);  // another name, other settings

  // The file for a key is an ini file under the settings folder, so the test can write raw values
  // into it next.
  const QString file = mq::TRegSettings::FileForKey(SettingsKeyFor("trip.scr"));
  EXPECT_TRUE(file.endsWith("Orbenware/Software/Orbenware/MovraQuindle/trip.scr.ini")) << file.toStdString();
  mq::TRegSettings raw(SettingsKeyFor("trip.scr"));
  raw.WriteString("Options", "ShowSpeed", "fast");
  raw.WriteString("Options", "BGMusic", "0x0");
  // A stored value that is not a number falls back to the default speed of 1, and "0x0" reads as
  // off.
  EXPECT_EQ(LoadSaverOptions("trip.scr").ShowSpeed, 1);
  EXPECT_FALSE(LoadSaverOptions("trip.scr").BGMusic);
}

TEST(SaverDialog, ShowsDefaultsAndOkStoresCancelDoesNot) {
  {
    TfrmAbout dlg("/x/fresh.scr");
    EXPECT_TRUE(dlg.chkCaptions->isChecked());
    EXPECT_TRUE(dlg.chkBGMusic->isChecked());
    EXPECT_EQ(dlg.tbShowSpeed->value(), 1);
    EXPECT_EQ(dlg.cboBGColor->currentText(), "Black");
    EXPECT_EQ(dlg.cboTransition->currentText(), "None");
    // 130 entries, so index 129, the default, is the last one, "None".
    EXPECT_EQ(dlg.cboTransition->count(), 130);
    dlg.chkCaptions->setChecked(false);
    dlg.tbShowSpeed->setValue(30);
    dlg.cboBGColor->setCurrentText("Silver");
    dlg.cboTransition->setCurrentIndex(67);
    dlg.btnCancelClick();
  }
  // Cancel must not create the file, which is why this key has to be unused beforehand.
  EXPECT_FALSE(QFileInfo::exists(mq::TRegSettings::FileForKey(SettingsKeyFor("fresh.scr"))));
  {
    TfrmAbout dlg("/x/fresh.scr");
    dlg.chkCaptions->setChecked(false);
    dlg.tbShowSpeed->setValue(30);
    dlg.cboBGColor->setCurrentText("Silver");
    dlg.cboTransition->setCurrentIndex(67);
    dlg.OKButtonClick();
  }
  SaverOptions o = LoadSaverOptions("fresh.scr");
  EXPECT_FALSE(o.ShowCaptions);
  EXPECT_EQ(o.ShowSpeed, 30);
  EXPECT_EQ(o.BGColor, "Silver");
  EXPECT_EQ(o.Transition, 67);
  {
    TfrmAbout dlg("/x/fresh.scr");
    EXPECT_EQ(dlg.cboTransition->currentIndex(), 67);
    dlg.cboTransition->setEditText("my own text");
    dlg.OKButtonClick();
  }
  // Edit text that matches no entry is stored as Transition -1.
  EXPECT_EQ(LoadSaverOptions("fresh.scr").Transition, -1);
}

TEST(SaverDialog, EveryLabelShowsItsWholeText) {
  TfrmAbout dlg("/x/fresh.scr");
  dlg.show();
  QCoreApplication::processEvents();
  for (QLabel* l : dlg.findChildren<QLabel*>()) {
    SCOPED_TRACE(l->objectName().toStdString());
    if (l->wordWrap()) {
      // A wrapped label must be at least as tall as its text needs at its width; an unwrapped one
      // must be at least as wide as its size hint.
      EXPECT_GE(l->height(), l->heightForWidth(l->width()));
    } else {
      EXPECT_GE(l->width(), l->sizeHint().width());
    }
  }
}

TEST(SaverDialog, TheWebSiteLineIsTextThatOpensNothing) {
  // The recording launcher captures any attempt to open a link, so an empty call list proves the
  // click opened nothing.
  mq::ScopedRecordingLauncher launcher;
  TfrmAbout dlg("/x/fresh.scr");
  dlg.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.Label21->text(), "Visit Corvane Design's Web site");
  EXPECT_FALSE(dlg.Label21->font().underline());
  EXPECT_NE(dlg.Label21->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(dlg.Label21, Qt::LeftButton);
  EXPECT_TRUE(launcher.fake.calls.empty());
  EXPECT_TRUE(dlg.isVisible());
}
