// The slide Properties dialog, Change Selected and the background picker.
#include "editors/uAction.h"
#include "platform/Dialogs.h"
#include "shell/MovraProject.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uBGImage.h"
#include "shell/dialogs/uChange.h"
#include "shell/dialogs/uFileProperties.h"
#include "shell/dialogs/uShowProperties.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"
#include "transitions/PicReveal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mq;

namespace {

// A row with every field filled. Its stored transition "67" shows as "Image Transition 68",
// because list index 0 is "Image Transition 1". Its interval "12" shows as "12 seconds".
TSlideRec FullRow() {
  TSlideRec r;
  r.FileName = "photo one.jpg";
  r.Fields = {"A caption", "67", "12", "/pics/bg.bmp", "No", "Yes", "JUMP(1)", "NEXT()", "PLAYWAV(a.wav)",
              "STOP()", "SHOWMESSAGE(\"hi\")", "Yes"};
  return r;
}

// A folder laid out like the program's: Images/Backgrounds/ with a few files.
struct ProgramFolder {
  // A temporary folder with Images/Backgrounds/ inside it. Given the folder's path, the picker
  // lists that subfolder.
  mqtest::TempFolder tmp;
  // The path ends in "/", so file names can be appended straight on.
  QString bgDir() const { return tmp.file("Images/Backgrounds/"); }
  void AddPicture(const QString& name, QColor c, const char* fmt) {
    QDir().mkpath(bgDir());
    // A tiny picture in one colour, so a preview can be checked through pixel(0, 0) alone.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(bgDir() + name, fmt));
  }
};

}  // namespace

// Filling the dialog from a row and applying unchanged reproduces the row exactly. The file name
// is shown but cannot be edited.
TEST(SlideProperties, FillAndApplyEveryField) {
  const TSlideRec in = FullRow();
  TSlideRec out;
  TfrmProperties dlg;
  dlg.FillFromRow(in);
  EXPECT_EQ(dlg.feFilename->text(), "photo one.jpg");
  EXPECT_FALSE(dlg.feFilename->isEnabled());
  EXPECT_EQ(dlg.cboTransition->currentText(), "Image Transition 68");
  EXPECT_EQ(dlg.lblSpeed->text(), "12 seconds");
  EXPECT_TRUE(dlg.chkCenter->isChecked());
  EXPECT_FALSE(dlg.chkStretch->isChecked());
  // Apply writes into whatever SlideItem points at. A blank row here proves every field comes from
  // the controls.
  dlg.SlideItem = &out;
  QTest::mouseClick(dlg.Button3, Qt::LeftButton);  // Apply
  EXPECT_EQ(out, in);

  // Edits reach the row on Apply only.
  dlg.txtCaption->setText("Changed");
  // Edits are not yet applied, so the row still holds the old caption.
  dlg.cboOnMouseOut->setText("EXIT()");
  EXPECT_EQ(out.Fields[sfCaption], "A caption");
  QTest::mouseClick(dlg.Button3, Qt::LeftButton);
  EXPECT_EQ(out.Fields[sfCaption], "Changed");
  EXPECT_EQ(out.Fields[sfOnMouseOut], "EXIT()");
}

// In the coding table, valid numbers pass through unchanged. "$10" is read as 16, and "0x0A" for
// the interval as 10. Transitions 130 and -1 are outside the list and stored empty. Interval 999
// is limited to "240" and 0 is raised to "1". Transition "abc" is stored empty, but the interval
// "x" is kept as text. Empty stays empty.
TEST(SlideProperties, TransitionAndIntervalCoding) {
  struct Case {
    const char* transition;
    const char* interval;
    const char* storedTransition;
    const char* storedInterval;
  } cases[] = {
      {"0", "1", "0", "1"},        {"129", "240", "129", "240"}, {"128", "10", "128", "10"},
      {"", "", "", ""},            {"abc", "x", "", "x"},         {"130", "999", "", "240"},
      {"-1", "0", "", "1"},        {"$10", "0x0A", "16", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.transition) + " / " + c.interval);
    // Every other field comes from FullRow, so the checks below show those fields are unaffected
    // by the two under test.
    TSlideRec row = FullRow();
    row.Fields[sfTransition] = c.transition;
    row.Fields[sfInterval] = c.interval;
    TfrmProperties dlg;
    dlg.FillFromRow(row);
    // The other controls are filled whatever those two fields hold.
    EXPECT_EQ(dlg.feBGImage->text(), "/pics/bg.bmp");
    EXPECT_EQ(dlg.cboOnMouseClick->text(), "SHOWMESSAGE(\"hi\")");
    TSlideRec out;
    dlg.SlideItem = &out;
    // Button3Click is called directly and does the same as clicking Apply.
    dlg.Button3Click();
    EXPECT_EQ(out.Fields[sfTransition], c.storedTransition);
    EXPECT_EQ(out.Fields[sfInterval], c.storedInterval);
  }
  // A new row: OK after changing only the caption leaves the interval to the
  // show's speed; moving the slider sets it.
  TSlideRec fresh;
  // The new row holds only a file name. OK without moving the slider keeps the interval empty.
  // Moving the slider to 7 stores "7".
  fresh.FileName = "new.jpg";
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved);
    TSlideRec row = fresh;
    TfrmProperties dlg;
    dlg.FillFromRow(row);
    dlg.SlideItem = &row;
    dlg.txtCaption->setText("Only the caption");
    if (moved) dlg.tbInterval->setValue(7);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);  // OK
    EXPECT_EQ(row.Fields[sfCaption], "Only the caption");
    EXPECT_EQ(row.Fields[sfInterval], moved ? "7" : "");
  }
}

// The list has 130 entries and cannot be typed into. Index 0 is "Image Transition 1" and index 129
// is "None".
TEST(SlideProperties, TransitionListTakesNoTypedText) {
  TfrmProperties dlg;
  EXPECT_FALSE(dlg.cboTransition->isEditable());
  ASSERT_EQ(dlg.cboTransition->count(), 130);
  EXPECT_EQ(dlg.cboTransition->itemText(0), "Image Transition 1");
  EXPECT_EQ(dlg.cboTransition->itemText(129), "None");
}

// When the row has both Stretch and Centre set to Yes, Stretch is kept and Centre is cleared.
// Apply then writes "No" for Centre.
TEST(SlideProperties, StretchAndCentreExclusive) {
  TSlideRec row = FullRow();
  row.Fields[sfStretch] = "Yes";
  row.Fields[sfCenter] = "Yes";
  TfrmProperties dlg;
  dlg.FillFromRow(row);
  EXPECT_TRUE(dlg.chkStretch->isChecked());
  EXPECT_FALSE(dlg.chkCenter->isChecked());
  TSlideRec out;
  dlg.SlideItem = &out;
  dlg.Button3Click();
  EXPECT_EQ(out.Fields[sfStretch], "Yes");
  EXPECT_EQ(out.Fields[sfCenter], "No");

  // The box ticked first wins until it is cleared.
  dlg.show();
  // The click lands on the centre of the box. While Stretch is ticked, Centre refuses it.
  QTest::mouseClick(dlg.chkCenter, Qt::LeftButton, {}, dlg.chkCenter->rect().center());
  EXPECT_FALSE(dlg.chkCenter->isChecked());
  dlg.chkStretch->setChecked(false);
  dlg.chkCenter->setChecked(true);
  EXPECT_TRUE(dlg.chkCenter->isChecked());
  dlg.chkStretch->setChecked(true);
  EXPECT_FALSE(dlg.chkStretch->isChecked());
}

// Only the exact text "Yes" reads as ticked. "yes", "YES", "1" and an empty field all read and
// save as "No".
TEST(SlideProperties, YesNoCodingIsExactText) {
  const char* values[] = {"Yes", "yes", "YES", "1", "", "No"};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    TSlideRec row;
    row.Fields[sfIgnore] = v;
    row.Fields[sfStretch] = v;
    TfrmProperties dlg;
    dlg.FillFromRow(row);
    TSlideRec out;
    dlg.SlideItem = &out;
    dlg.Button3Click();
    const QString want = QString(v) == "Yes" ? "Yes" : "No";
    EXPECT_EQ(out.Fields[sfIgnore], want);
    EXPECT_EQ(out.Fields[sfStretch], want);
  }
}

// OK writes the edited caption into the row, and Cancel leaves it as it was. Either way, SlideItem
// is reset to nullptr once exec() returns, so the dialog holds no pointer to the row after
// closing.
TEST(SlideProperties, OkWritesCancelDoesNot) {
  for (bool ok : {true, false}) {
    TSlideRec row = FullRow();
    TfrmProperties dlg;
    dlg.FillFromRow(row);
    dlg.SlideItem = &row;
    dlg.txtCaption->setText("new caption");
    mqtest::OnNextModal<TfrmProperties>([ok](TfrmProperties* d) { QTest::mouseClick(ok ? d->Button1 : d->Button2, Qt::LeftButton); });
    EXPECT_EQ(dlg.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(row.Fields[sfCaption], ok ? "new caption" : "A caption");
    EXPECT_EQ(dlg.SlideItem, nullptr);  // the row is forgotten on close
  }
}

// The action builder opens empty even though the field holds "OLD()". Choosing entry 10 with
// parameter 3 yields "JUMP(3)", and a cancelled builder leaves the field untouched.
TEST(SlideProperties, EventButtonsUseTheActionBuilder) {
  TfrmProperties dlg;
  dlg.cboOnComplete->setText("OLD()");
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* a) {
    EXPECT_EQ(a->cboAction->currentText(), "");  // opened empty
    a->cboAction->setCurrentIndex(10);
    // cboActionChange is called by hand after the index is set.
    a->cboActionChange();
    a->cboParams->setText("3");
    a->accept();
  });
  dlg.cboOnComplete->Button()->click();
  EXPECT_EQ(dlg.cboOnComplete->text(), "JUMP(3)");

  mqtest::AnswerNextModal<TfrmAction>(false);
  dlg.cboOnComplete->Button()->click();
  EXPECT_EQ(dlg.cboOnComplete->text(), "JUMP(3)");
}

// The BG Image link opens the picker on the program's folder. Choosing its one listed file fills
// the field with the full path.
TEST(SlideProperties, BackgroundLinkOpensThePicker) {
  ProgramFolder prog;
  prog.AddPicture("sky.bmp", Qt::cyan, "BMP");
  TfrmProperties dlg(nullptr, prog.tmp.path());
  mqtest::OnNextModal<TfrmBGImages>([](TfrmBGImages* p) {
    ASSERT_EQ(p->lbFiles->count(), 1);
    p->lbFiles->setCurrentRow(0);
    p->lbFilesClick();
    p->accept();
  });
  dlg.Label31Click();
  EXPECT_EQ(dlg.feBGImage->text(), prog.bgDir() + "sky.bmp");
}

// At rest the label is blue and underlined. While the button is held it turns red and bold. After
// release it returns to normal, and one press and release gives exactly one clicked signal.
TEST(LinkLabel, PressedLookWhileButtonDown) {
  TLinkLabel l("BG &Image");
  l.show();
  int clicks = 0;
  QObject::connect(&l, &TLinkLabel::clicked, [&] { ++clicks; });
  EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(l.font().underline());
  QTest::mousePress(&l, Qt::LeftButton);
  EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(l.font().bold());
  EXPECT_TRUE(l.font().underline());
  QTest::mouseRelease(&l, Qt::LeftButton);
  EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_FALSE(l.font().bold());
  EXPECT_EQ(clicks, 1);
}

// For each labelled control, the "&" marker is hidden from the caption, the buddy is the control,
// and the label is as wide as a plain label of the same text. Alt plus the mnemonic key moves
// focus into the control.
TEST(LinkLabel, CaptionsShowNoMarkerAndTheMnemonicReachesTheControl) {
  mqtest::TempFolder work;
  ASSERT_TRUE(mqtest::WriteFile(work.file("project.ini"), "[O]\n"));
  TfrmProperties slide;
  TfrmShowProperties show(work.file(""), TCompileSettings{});
  // The page holding the show dialog's BG Image field is made current so that the field is visible
  // and can take focus.
  show.pages->setCurrentWidget(show.feBGImage->parentWidget());
  struct Case {
    const char* who;
    QDialog* dialog;
    TLinkLabel* label;
    QWidget* control;
    const char* shown;
    // The slide's file name field cannot take focus, so Key 0 marks a case where the Alt key step
    // is skipped.
    Qt::Key key;  // 0: the control takes no focus (the file name is read-only)
  } cases[] = {{"slide Filename", &slide, slide.lblFilename, slide.feFilename, "Filename", Qt::Key(0)},
               {"slide BG Image", &slide, slide.Label31, slide.feBGImage, "BG Image", Qt::Key_I},
               {"show BG Image", &show, show.Label31, show.feBGImage, "BG Image", Qt::Key_I}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(c.label->Caption(), c.shown);
    EXPECT_EQ(c.label->buddy(), c.control);
    // Drawn without the "&": as wide as a label of the plain caption.
    QLabel plain(QString::fromLatin1(c.shown));
    plain.setFont(c.label->font());
    EXPECT_EQ(c.label->sizeHint().width(), plain.sizeHint().width());
    if (c.key == 0) continue;
    c.dialog->show();
    c.dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
    // The key goes to the window handle, so it passes through the application's normal shortcut
    // handling.
    QTest::keyClick(c.dialog->windowHandle(), c.key, Qt::AltModifier);
    // The control may pass focus to a child widget, so focus on either the control or one of its
    // children counts.
    EXPECT_TRUE(c.control->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == c.control);
    c.dialog->hide();
  }
  // "&&" becomes one literal "&", and the single "&" marker is dropped.
  EXPECT_EQ(StripMnemonic("Save && &Exit"), "Save & Exit");
}

// The item name picks the page, ignoring case and "&", as with "transitions" and "&Captions". An
// empty act accepts the page's starting value: "10" on the Tracker page, an empty text, or "No"
// for a check box.
TEST(ChangeSelected, EachPageChangesTheChosenFieldOfEverySelectedRow) {
  struct Case {
    const char* item;
    const char* page;
    std::function<void(TfrmChange*)> act;  // nothing = confirm the start value
    const char* value;
  } cases[] = {
      {"Transitions", "Dropdown", [](TfrmChange* d) { d->cboDropdown->setCurrentIndex(129); }, "129"},
      {"transitions", "Dropdown", {}, ""},
      {"&Captions", "TextBox", [](TfrmChange* d) { d->txtText->setText("Hello"); }, "Hello"},
      {"Captions", "TextBox", {}, ""},
      {"Intervals", "Tracker", {}, "10"},
      {"Intervals", "Tracker", [](TfrmChange* d) { d->tbTracker->setValue(0); }, "0"},
      {"Stretch", "Logical", [](TfrmChange* d) { d->chkCheck->setChecked(true); }, "Yes"},
      {"Centre", "Logical", {}, "No"},
      {"Ignore", "Logical", [](TfrmChange* d) { d->chkCheck->setChecked(true); }, "Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Three identical rows, of which only rows 0 and 2 are passed to ApplyChange as selected.
    std::vector<TSlideRec> rows(3, FullRow());
    QString page;
    mqtest::OnNextModal<TfrmChange>([&](TfrmChange* d) {
      page = d->ActivePageName();
      if (c.act) c.act(d);
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    const auto change = AskChangeSelected(nullptr, c.item);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(page, c.page);
    // The field is the slide list's, from its one table of captions.
    const TFieldCommand* command = ChangeCommandFor(c.item);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(*change, (FieldChange{command->firstField, c.value}));
    ApplyChange({&rows[0], &rows[2]}, *change);
    EXPECT_EQ(rows[0].Fields[size_t(change->field)], c.value);
    EXPECT_EQ(rows[2].Fields[size_t(change->field)], c.value);
    EXPECT_EQ(rows[1], FullRow());  // not selected
    // Putting back the one changed field and then comparing to FullRow shows that no other field
    // was touched.
    TSlideRec other = rows[0];
    other.Fields[size_t(change->field)] = FullRow().Fields[size_t(change->field)];
    EXPECT_EQ(other, FullRow());  // nothing else changed
  }
}

// Cancel returns nothing even after text was typed. "Actions" has no Change page and also returns
// nothing.
TEST(ChangeSelected, CancelAndUnknownItemsGiveNothing) {
  mqtest::AnswerNextModal<TfrmChange>(false, [](TfrmChange* d) { d->txtText->setText("x"); });
  EXPECT_EQ(AskChangeSelected(nullptr, "Captions"), std::nullopt);
  EXPECT_EQ(AskChangeSelected(nullptr, "Actions"), std::nullopt);  // no Change page for actions
}

// For Background, the picker supplies the value rather than a page, and the full path of the
// picked file becomes the sfBackground value.
TEST(ChangeSelected, BackgroundComesFromThePicker) {
  ProgramFolder prog;
  prog.AddPicture("tile.jpg", Qt::green, "JPG");
  mqtest::OnNextModal<TfrmBGImages>([](TfrmBGImages* p) {
    p->LoadBackground(p->Directory() + "tile.jpg");
    p->accept();
  });
  const auto change = AskChangeSelected(nullptr, "Background", prog.tmp.path());
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(*change, (FieldChange{sfBackground, prog.bgDir() + "tile.jpg"}));
}

// ActivatePage matches page names ignoring case and returns false for an unknown name. The tracker
// runs from 0 to 240 and shows its value as "N seconds".
TEST(ChangeSelected, PagesByNameWithoutRegardToCase) {
  TfrmChange d;
  EXPECT_EQ(d.windowTitle(), "Change Selected");
  for (const char* name : {"DropDown", "textbox", "FILENAME", "Tracker", "logical"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(d.ActivatePage(name));
    EXPECT_EQ(d.ActivePageName().toLower(), QString(name).toLower());
  }
  EXPECT_FALSE(d.ActivatePage("Nope"));
  EXPECT_EQ(d.tbTracker->minimum(), 0);
  EXPECT_EQ(d.tbTracker->maximum(), 240);
  d.tbTracker->setValue(37);
  EXPECT_EQ(d.lblSpeed->text(), "37 seconds");
}

// Only .bmp and .jpg files are listed, in any letter case. The .png and .txt files are skipped,
// and a.JPG comes before b.bmp. Nothing is picked at the start, even though the open filter
// accepts more formats than the list shows.
TEST(BackgroundPicker, ListsBmpAndJpgOfTheProgramsFolder) {
  ProgramFolder prog;
  prog.AddPicture("b.bmp", Qt::red, "BMP");
  prog.AddPicture("a.JPG", Qt::blue, "JPG");
  prog.AddPicture("c.png", Qt::white, "PNG");
  mqtest::WriteFile(prog.bgDir() + "notes.txt", "x");
  TfrmBGImages p(nullptr, prog.tmp.path());
  EXPECT_EQ(p.windowTitle(), "Background Image Picker");
  EXPECT_EQ(p.Directory(), prog.bgDir());
  QStringList listed;
  for (int i = 0; i < p.lbFiles->count(); ++i) listed << p.lbFiles->item(i)->text();
  EXPECT_EQ(listed, QStringList({"a.JPG", "b.bmp"}));
  EXPECT_EQ(p.PickedFile, "");
  EXPECT_EQ(BackgroundOpenFilter(), "Supported Formats|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.gif");
}

// The seven stock pictures in the source resources must all be listed from the build folder, and
// each must load. Both lists are sorted the same way, so listing order plays no part.
TEST(BackgroundPicker, ListsEveryStockBackgroundShippedBesideTheProgram) {
  QStringList shipped = QDir(MQ_SOURCE_DIR "/resources/Images/Backgrounds").entryList(QDir::Files);
  ASSERT_EQ(shipped.size(), 7);
  TfrmBGImages p(nullptr, MQ_BIN_DIR);
  QStringList listed;
  for (int i = 0; i < p.lbFiles->count(); ++i) listed << p.lbFiles->item(i)->text();
  shipped.sort(Qt::CaseInsensitive);
  listed.sort(Qt::CaseInsensitive);
  EXPECT_EQ(listed, shipped);
  // Each of them previews.
  for (const QString& name : listed) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_NO_THROW(p.LoadBackground(p.Directory() + name));
    EXPECT_EQ(p.PickedFile, p.Directory() + name);
  }
}

TEST(BackgroundPicker, LoadingPicksAndPreviews) {
  ProgramFolder prog;
  prog.AddPicture("b.bmp", Qt::red, "BMP");
  mqtest::WriteFile(prog.bgDir() + "broken.jpg", "not a picture");
  mqtest::WriteFile(prog.bgDir() + "song.mid", "MThd");
  ScopedFakeDialogs dialogs;
  TfrmBGImages p(nullptr, prog.tmp.path());

  // "b.bmp" and "broken.jpg" first differ at their second characters, and '.' sorts before 'r', so
  // b.bmp is row 0.
  p.lbFiles->setCurrentRow(0);  // b.bmp (broken.jpg sorts first? no: b < broken)
  ASSERT_EQ(p.lbFiles->currentItem()->text(), "b.bmp");
  // LoadFile1 loads the current row. It both picks the file and shows it, so the preview's
  // top-left pixel is red.
  p.LoadFile1->trigger();
  EXPECT_EQ(p.PickedFile, prog.bgDir() + "b.bmp");
  ASSERT_FALSE(p.PicReveal1->BgPicture().isNull());
  EXPECT_EQ(p.PicReveal1->BgPicture().pixel(0, 0), QColor(Qt::red).rgb());

  // A picture that cannot be read: an error box, the picked file stays.
  p.lbFiles->setCurrentRow(1);
  ASSERT_EQ(p.lbFiles->currentItem()->text(), "broken.jpg");
  // The unreadable file produces exactly one message, and the earlier pick is kept.
  p.lbFilesClick();
  EXPECT_EQ(p.PickedFile, prog.bgDir() + "b.bmp");
  EXPECT_EQ(dialogs.fake.Messages().size(), 1u);

  // A sound chosen through "Load Other" is picked without being shown.
  dialogs.fake.openAnswers.push_back({prog.bgDir() + "song.mid"});
  // The .mid file is picked but not shown, so the preview still holds the red picture.
  p.LoadOther1->trigger();
  EXPECT_EQ(p.PickedFile, prog.bgDir() + "song.mid");
  EXPECT_EQ(p.PicReveal1->BgPicture().pixel(0, 0), QColor(Qt::red).rgb());

  // Changing the folder lists it and forgets the picked file.
  mqtest::TempFolder other;
  QImage img(2, 2, QImage::Format_RGB32);
  img.fill(Qt::black);
  ASSERT_TRUE(img.save(other.file("x.jpg"), "JPG"));
  // The fake folder dialog returns this path. The new directory is stored with a trailing "/",
  // listed, and the pick is cleared.
  dialogs.fake.folderAnswers.push_back(other.path());
  p.ChangeDirectory1->trigger();
  EXPECT_EQ(p.Directory(), other.path() + "/");
  ASSERT_EQ(p.lbFiles->count(), 1);
  EXPECT_EQ(p.lbFiles->item(0)->text(), "x.jpg");
  EXPECT_EQ(p.PickedFile, "");
}

// A picture refused for its size, clicked in the list or chosen through
// "Load Other": a box says why, with the size, and the picked file stays.
TEST(BackgroundPicker, APictureRefusedForItsSizeIsToldWithItsReason) {
  ProgramFolder prog;
  prog.AddPicture("b.bmp", Qt::red, "BMP");
  mqtest::TempFolder other;
  // The helper returns the names of the oversized pictures it wrote. Two of them are also copied
  // into the listed folder, so they can be refused from a list click as well.
  const QStringList names = mqtest::WriteTooLargePictures(other.path());
  ASSERT_FALSE(names.isEmpty()) << "Pillow could not write the pictures";
  ASSERT_TRUE(QFile::copy(other.file("huge.jpg"), prog.bgDir() + "huge.jpg"));
  ASSERT_TRUE(QFile::copy(other.file("panorama.bmp"), prog.bgDir() + "panorama.bmp"));
  TfrmBGImages p(nullptr, prog.tmp.path());
  p.lbFiles->setCurrentRow(0);
  ASSERT_EQ(p.lbFiles->currentItem()->text(), "b.bmp");
  p.LoadFile1->trigger();
  const QString picked = prog.bgDir() + "b.bmp";
  ASSERT_EQ(p.PickedFile, picked);
  // Each refusal must give exactly one message that tells why, checked against the file name, and
  // must keep b.bmp picked. A new ScopedFakeDialogs per attempt keeps the counts separate.
  auto told = [&](ScopedFakeDialogs& dialogs, const QString& name) {
    ASSERT_EQ(dialogs.fake.Messages().size(), 1);
    const QString text = dialogs.fake.Messages()[0];
    EXPECT_TRUE(mqtest::TellsWhyThePictureWasRefused(name, text));
    EXPECT_EQ(p.PickedFile, picked);
  };
  for (const char* listed : {"huge.jpg", "panorama.bmp"}) {
    SCOPED_TRACE(listed);
    ScopedFakeDialogs dialogs;
    const auto items = p.lbFiles->findItems(listed, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    p.lbFiles->setCurrentItem(items[0]);
    p.lbFilesClick();
    told(dialogs, listed);
  }
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ScopedFakeDialogs dialogs;
    dialogs.fake.openAnswers.push_back({other.file(name)});
    p.LoadOther1->trigger();
    told(dialogs, name);
  }
}

TEST(BackgroundPicker, CancelHandsBackNothing) {
  ProgramFolder prog;
  prog.AddPicture("b.bmp", Qt::red, "BMP");
  // A file is loaded inside the picker and then cancelled. PickBackground must still return
  // nothing.
  mqtest::AnswerNextModal<TfrmBGImages>(false, [](TfrmBGImages* p) { p->LoadBackground(p->Directory() + "b.bmp"); });
  EXPECT_EQ(PickBackground(nullptr, prog.tmp.path()), std::nullopt);
}

// Builds a 3x2 PPM picture, converts it to PCX and TGA with netpbm tools from /usr/bin, and loads
// each through Load Other. The top-left pixel must come out red and the top-right blue.
TEST(BackgroundPicker, PcxAndTgaPicturesFromNetpbm) {
  mqtest::TempFolder tmp;
  // A 3x2 picture, red top-left, made by netpbm.
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("p.ppm"), "P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n9 9 9  9 9 9  9 9 9\n"));
  for (const char* tool : {"ppmtopcx", "ppmtotga"}) {
    // ppmtopcx is given -24bit. Each tool writes to standard output, which is then saved as the
    // file.
    const QStringList args = QString(tool) == "ppmtopcx" ? QStringList{"-24bit", tmp.file("p.ppm")} : QStringList{tmp.file("p.ppm")};
    const auto r = mqtest::Run(QString("/usr/bin/") + tool, args);
    ASSERT_EQ(r.exitCode, 0) << tool;
    ASSERT_TRUE(mqtest::WriteFile(tmp.file(QString(tool) == "ppmtopcx" ? "p.PCX" : "p.tga"), r.out));
  }
  ScopedFakeDialogs dialogs;
  TfrmBGImages p(nullptr, tmp.path());
  for (const char* name : {"p.PCX", "p.tga"}) {
    SCOPED_TRACE(name);
    // The preview is cleared first, so the size check proves that this file's picture was the one
    // loaded.
    p.PicReveal1->SetBgPicture(QImage());
    dialogs.fake.openAnswers.push_back({tmp.file(name)});
    p.LoadOther1Click();
    EXPECT_EQ(p.PickedFile, tmp.file(name));
    const QImage& bg = p.PicReveal1->BgPicture();
    ASSERT_EQ(bg.size(), QSize(3, 2));
    EXPECT_EQ(bg.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bg.pixel(2, 0), qRgb(0, 0, 255));
  }
  // Neither picture raised an error box.
  EXPECT_TRUE(dialogs.fake.Messages().isEmpty());
}
