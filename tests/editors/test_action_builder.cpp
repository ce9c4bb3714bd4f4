/*
 * Tests the Action Builder dialog. It has a verb list with an editable box, a parameters field, a
 * description label and a popup of macros. Choosing a verb from the list puts its parameter
 * template in the field and its description in the label. Text typed into the verb box is kept as
 * typed and changes neither. Prefill parses stored action text back into the controls. EditAction
 * shows the dialog modally and returns the joined "VERB(params)" only when the user clicks OK. The
 * OnNextModal helper reaches into each modal dialog to act as the user.
 */
#include "editors/ActionText.h"
#include "editors/uAction.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "tests/editors/ModalDriver.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace mq;

namespace {

// One row of the verb table: its position in the list, its name, its parameter template and its
// description.
struct VerbCase {
  int index;
  const char* verb;
  const char* params;
  const char* description;
};

// Every verb in list order with its template and description.
const VerbCase kVerbs[] = {
    {0, "ABOUT", "", "Shows about box"},
    {1, "AUTORUN", "<YES|NO>",
     "Allow or disallow the automatic progression of the show, this does not trigger the OnStop, OnPlay events"},
    {2, "BACK", "", "Step back in show"},
    {3, "BGMUSIC", "<STOP|START|LOAD>,<FILENAME>", "Start stop, or change the background music"},
    {4, "CAPTION_POS", "<TOP|BOTTOM>", "Change the position of the caption text"},
    {5, "EXIT", "", "Exit the show"},
    {6, "EXPLORER", "<PATH>",
     "Run explorer to a certain path, %Root%, %This%, are specifically designed for this command"},
    {7, "IMAGE_CLEAR", "", "Clear current image"},
    {8, "IMAGE_LOAD", "<FILENAME>", "Change current image without changing show position"},
    {9, "IMAGE_PAINT", "<TOP>,<LEFT>,<FILENAME>", "Paint an image onto the current image, at specified position"},
    {10, "JUMP", "<INDEX>", "Jump to specified position in show"},
    {11, "NEXT", "", "Step forward in the show"},
    {12, "OPENURL", "<URL>", "Launch the specified website address"},
    {13, "PLAY", "", "Play the show automatically, like pressing the Play button"},
    {14, "PLAYWAV", "<FILENAME>", "Play a .wav sound"},
    {15, "POPUP", "<TOP>,<LEFT>,<WIDTH>,<HEIGHT>,<DIALOG|NORMAL|SINGLE|NONE>,<FILENAME>",
     "Pops open a specified sized window showing the file specified"},
    {16, "RUNSCRIPT", "<FILENAME>", "Run A Script, useful if you want to run more than one command per event"},
    {17, "SAVE_FILE", "<FILENAME>", "Save a file to user designated folder"},
    {18, "SET_TIMER", "<SECONDS>", "Change the amount of time it takes for the next slide to load"},
    {19, "SETCAPTION", "<CAPTION TEXT>", "Set the caption text"},
    {20, "SETTITLE", "<TITLE TEXT>", "Set the slide show title"},
    {21, "SHELL", "<COMMAND>", "Shell out to windows the specified command, paths can be relative"},
    {22, "SHOWMESSAGE", "<MESSAGE TEXT>", "Show a popup message of specified text"},
    {23, "STOP", "", "Stop the slide show from running, same as pressing stop button"},
    {24, "TEXT", "<FILENAME>", "Show text window with specified file loaded into it"},
    {25, "XTRACT_IL", "<FILENAME>", "Extract an Image Library to user defined folder"},
};

// setCurrentIndex alone does not emit activated, which Qt emits only on user interaction. The
// signal is raised here so the dialog reacts as it would to a choice made by the user.
void ChooseVerb(TfrmAction& dlg, int index) {
  dlg.cboAction->setCurrentIndex(index);
  emit dlg.cboAction->activated(index);
}

}  // namespace

// The label starts with the macro hint. Every choice overwrites whatever was typed in the
// parameters field, even when the verb has an empty template.
TEST(ActionBuilder, ChoosingEachVerbSetsTemplateAndDescription) {
  TfrmAction dlg;
  EXPECT_EQ(dlg.windowTitle(), "Action Builder");
  EXPECT_EQ(dlg.lblDescription->text(), "Right click the paramaters box for macros");
  ASSERT_EQ(dlg.cboAction->count(), 26);
  for (const VerbCase& c : kVerbs) {
    SCOPED_TRACE(c.verb);
    EXPECT_EQ(dlg.cboAction->itemText(c.index), c.verb);
    dlg.cboParams->setText("typed before");
    ChooseVerb(dlg, c.index);
    EXPECT_EQ(dlg.cboAction->currentText(), c.verb);
    EXPECT_EQ(dlg.cboParams->text(), c.params);
    EXPECT_EQ(dlg.lblDescription->text(), c.description);
    EXPECT_EQ(dlg.ActionText(), QString(c.verb) + "(" + c.params + ")");
  }
}

// Once a verb has been chosen, neither a non-matching "JUMPx" nor a lowercase "jump" followed by a
// direct call to cboActionChange changes the parameters or the JUMP description. The joined text
// uses the verb box exactly as typed.
TEST(ActionBuilder, TypedVerbIsKeptAndChangesNothing) {
  TfrmAction dlg;
  ChooseVerb(dlg, 10);  // JUMP
  dlg.cboParams->setText("4");
  QTest::keyClicks(dlg.cboAction->lineEdit(), "x");  // "JUMPx": not an item
  dlg.cboAction->setEditText("jump");
  dlg.cboActionChange();
  EXPECT_EQ(dlg.cboParams->text(), "4");
  EXPECT_EQ(dlg.lblDescription->text(), "Jump to specified position in show");
  EXPECT_EQ(dlg.ActionText(), "jump(4)");
}

// What a user types into the verb box, key by key, then Enter: the dialog
// closes with OK and the caller gets the verb as typed, the parameters and
// the description untouched.
TEST(ActionBuilder, TypedVerbsThroughTheKeyboard) {
  // With nothing chosen first, even an exact "JUMP" leaves the default hint. After JUMP has been
  // chosen, typing "next" keeps JUMP's description.
  struct Case {
    int chosen;            // verb chosen from the list first (-1: none)
    const char* params;    // parameters typed after that
    const char* typed;     // then typed into the verb box (after clearing it)
    const char* result;    // what the caller receives
    const char* description;
  } cases[] = {
      {-1, "2", "jum", "jum(2)", "Right click the paramaters box for macros"},
      {-1, "2", "JUMP", "JUMP(2)", "Right click the paramaters box for macros"},
      {-1, "", "jump", "jump()", "Right click the paramaters box for macros"},
      {10, "7", "next", "next(7)", "Jump to specified position in show"},
      {10, "7", "NEXT", "NEXT(7)", "Jump to specified position in show"},
      {-1, "x", "FOO_BAR", "FOO_BAR(x)", "Right click the paramaters box for macros"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " after " + std::to_string(c.chosen));
    QString description;
    // Select-all followed by Delete empties each field the way a user would. Enter in the verb box
    // confirms the dialog.
    mqtest::OnNextModal<TfrmAction>([&c, &description](TfrmAction* d) {
      if (c.chosen >= 0) ChooseVerb(*d, c.chosen);
      d->cboParams->setFocus();
      d->cboParams->selectAll();
      QTest::keyClick(d->cboParams, Qt::Key_Delete);
      QTest::keyClicks(d->cboParams, c.params);
      QLineEdit* verb = d->cboAction->lineEdit();
      verb->setFocus();
      verb->selectAll();
      QTest::keyClick(verb, Qt::Key_Delete);
      QTest::keyClicks(verb, c.typed);
      // The label is read here, before Enter closes the dialog.
      description = d->lblDescription->text();
      QTest::keyClick(verb, Qt::Key_Return);
    });
    EXPECT_EQ(EditAction(nullptr), std::optional<QString>(c.result));
    EXPECT_EQ(description, c.description);
  }
  // Choosing from the list with the keyboard still gives the template.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) {
    ChooseVerb(*d, 9);  // IMAGE_PAINT
    QTest::keyClick(d->cboAction, Qt::Key_Down);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  });
  EXPECT_EQ(EditAction(nullptr), std::optional<QString>("JUMP(<INDEX>)"));
}

// There are thirteen items, each named after its caption with a "1" suffix. Each trigger appends
// its caption to the end of the parameters field, here after "a,".
TEST(ActionBuilder, MacroItemsAppendTheirCaptions) {
  TfrmAction dlg;
  const QStringList expected = {"%Window%",    "%System%",   "%TempDir%", "%Username%", "%ComputerName%",
                                "%RandomFile%", "%RandomIDX%", "%RandomX%", "%RandomY%", "%RandomIX%",
                                "%RandomIY%",  "%Root%",     "%This%"};
  const QStringList names = {"Window1",    "System1",    "TempDir1", "Username1", "ComputerName1",
                             "RandomFile1", "RandomIDX1", "RandomX1", "RandomY1", "RandomIX1",
                             "RandomIY1",  "Root1",      "This1"};
  const QList<QAction*> items = dlg.popMacros->actions();
  ASSERT_EQ(items.size(), expected.size());
  QString want = "a,";
  dlg.cboParams->setText("a,");
  for (int i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->objectName(), names[i]);
    EXPECT_EQ(items[i]->text(), expected[i]);
    items[i]->trigger();
    want += expected[i];
    EXPECT_EQ(dlg.cboParams->text(), want);
  }
  // The same item twice: appended twice with nothing between.
  dlg.cboParams->clear();
  // Item 11 is %Root%.
  items[11]->trigger();
  items[11]->trigger();
  EXPECT_EQ(dlg.cboParams->text(), "%Root%%Root%");
}

// The verb matches a list item regardless of case and is then shown in the list's spelling. Spaces
// around the verb are ignored, though " JUMP (3)" keeps the ")" in the parameters. Text with no
// "(" yields nothing. A verb not in the list gives index -1 and the default hint. Commas and
// quotes stay in the parameters.
TEST(ActionBuilder, PrefillTable) {
  struct Case {
    const char* text;
    const char* verb;
    int index;
    const char* params;
    const char* description;
  } cases[] = {
      {"IMAGE_LOAD(pic one.jpg)", "IMAGE_LOAD", 8, "pic one.jpg",
       "Change current image without changing show position"},
      {"image_load(a.jpg)", "IMAGE_LOAD", 8, "a.jpg", "Change current image without changing show position"},
      {" JUMP (3)", "JUMP", 10, "3)", "Jump to specified position in show"},
      {"JUMP3", "", -1, "", "Right click the paramaters box for macros"},
      {"X(", "X", -1, "", "Right click the paramaters box for macros"},
      {"", "", -1, "", "Right click the paramaters box for macros"},
      {"NEXT()", "NEXT", 11, "", "Step forward in the show"},
      {"BGMUSIC(LOAD,\"a b.mid\")", "BGMUSIC", 3, "LOAD,\"a b.mid\"", "Start stop, or change the background music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseActionText(c.text), (ParsedAction{c.verb, c.params}));
    TfrmAction dlg;
    dlg.Prefill(c.text);
    EXPECT_EQ(dlg.cboAction->currentIndex(), c.index);
    EXPECT_EQ(dlg.cboAction->currentText(), c.verb);
    EXPECT_EQ(dlg.cboParams->text(), c.params);
    EXPECT_EQ(dlg.lblDescription->text(), c.description);
  }
}

// OK with nothing chosen returns just "()". Cancel returns nothing, even for prefilled text. A
// prefilled "jump(2)" confirmed unchanged comes back as "JUMP(2)", because Prefill switches the
// verb to the list's spelling.
TEST(ActionBuilder, CallerGetsJoinedTextOnOkOnly) {
  // OK after choosing a verb and leaving its template.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) {
    ChooseVerb(*d, 3);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  });
  EXPECT_EQ(EditAction(nullptr), std::optional<QString>("BGMUSIC(<STOP|START|LOAD>,<FILENAME>)"));

  // OK with nothing chosen: the two parentheses alone.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
  EXPECT_EQ(EditAction(nullptr), std::optional<QString>("()"));

  // Cancel after editing: nothing for the caller.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) {
    ChooseVerb(*d, 10);
    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(EditAction(nullptr, QString("JUMP(2)")), std::nullopt);

  // Prefilled and confirmed unchanged: the same text comes back.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
  EXPECT_EQ(EditAction(nullptr, QString("jump(2)")), std::optional<QString>("JUMP(2)"));
}

// The fake dialogs record messages instead of showing them, and the recording launcher stands in
// for opening anything.
TEST(ActionBuilder, HelpOpensTheProgramsHelpTopic) {
  ScopedFakeDialogs dialogs;
  ScopedRecordingLauncher launcher;
  TfrmAction dlg;
  QTest::mouseClick(dlg.btnHelp, Qt::LeftButton);
  // No help file beside the test program: a message names the topic.
  ASSERT_EQ(dialogs.fake.Messages().size(), 1);
  EXPECT_TRUE(dialogs.fake.Messages()[0].contains("IDH_1910"));
}
