/*
 * Tests for the script editor window that drive it through its menu actions, buttons and dialog
 * signals, as a user would, and then check the text, the file name, the status panels and the
 * files on disk. Dialogs go to a fake that records each call and hands out queued answers. Files
 * live in a temporary folder. The fixture adds helpers for typing, for setting text marked as
 * unsaved, for selecting a range and for counting recorded calls. Some tests write the shared
 * registry key when a form closes, so one test erases it afterwards for the tests that follow.
 */
#include "editors/ActionText.h"
#include "editors/scripts/uQSAEditor.h"
#include "editors/uAction.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "tests/editors/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace mq;

namespace {

class QSAEditorForm : public ::testing::Test {
 protected:
  // Declared before the form, so it is built first and destroyed last: the fake is in place for
  // the whole life of the form.
  ScopedFakeDialogs dlg;
  // t.file(name) gives a path inside the temporary folder, and every script the tests read or
  // write lives there.
  mqtest::TempFolder t;
  TfrmQSAEditor form;

  void type(const QString& text) {
    form.editor->setFocus();
    // keyClicks sends one press and release per character, so the text arrives as typed input
    // rather than being set.
    QTest::keyClicks(form.editor, text);
  }
  void setText(const QString& text) {
    form.editor->setPlainText(text);
    // The modified flag is set by hand, so the form treats the text as unsaved, which the save
    // question depends on.
    form.editor->document()->setModified(true);
  }
  void select(int from, int to) {
    // The anchor goes to from and the caret to to. When from equals to, this gives a bare caret.
    // Offsets count each newline as one character.
    QTextCursor c(form.editor->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    form.editor->setTextCursor(c);
  }
  QString selection() const { return form.editor->textCursor().selectedText(); }
  int count(const char* kind) const {
    // Counts the recorded calls of one kind, such as "save" or "beep", to show whether a dialog or
    // sound happened and how often.
    return int(std::count_if(dlg.fake.calls.begin(), dlg.fake.calls.end(),
                             [kind](const FakeDialogs::Call& c) { return c.kind == kind; }));
  }
  // Every test that expects no question or error checks that this list is empty.
  QStringList messages() const { return dlg.fake.Messages(); }
};

TEST_F(QSAEditorForm, NewScriptAsksForANameOnceThenSavesInPlace) {
  type("JUMP(2)");
  // The text is now "JUMP(2)\nNEXT".
  form.editor->insertPlainText("\nNEXT");
  // The queued answer has no extension; the check below expects ".qsa" to be added.
  dlg.fake.saveAnswers.push_back(t.file("first"));
  form.FileSaveItem1->trigger();
  EXPECT_EQ(count("save"), 1);
  EXPECT_EQ(form.ScriptFileName, t.file("first.qsa"));
  // Each line is written with CRLF after it, including the last one.
  EXPECT_EQ(mqtest::ReadFile(t.file("first.qsa")), "JUMP(2)\r\nNEXT\r\n");
  EXPECT_FALSE(form.editor->document()->isModified());
  EXPECT_EQ(form.StatusPanel1->text(), "");

  // Any edit after a save brings back "Modified" in the second status panel.
  form.editor->appendPlainText("BACK");
  EXPECT_EQ(form.StatusPanel1->text(), "Modified");
  form.FileSaveItem1->trigger();
  EXPECT_EQ(count("save"), 1);  // no second question
  EXPECT_EQ(mqtest::ReadFile(t.file("first.qsa")), "JUMP(2)\r\nNEXT\r\nBACK\r\n");
  EXPECT_TRUE(messages().isEmpty());
}

// Every command that would drop the text asks first; Cancel, and Yes with a
// cancelled save dialog, keep the window, the text and its name as they were.
TEST_F(QSAEditorForm, SaveQuestionCancelStopsTheCommand) {
  const QString other = t.file("other.qsa");
  mqtest::WriteFile(other, "OTHER\r\n");
  form.LoadFromScriptFile(other);  // in the recent list from now on
  // Recent entries have an index in front of the path (such as "0 path"), so the match is on the
  // end of the caption. Returns null when the entry is missing, which the loop asserts against.
  auto recentOther = [&] {
    for (QAction* a : form.Recent1->actions())
      if (a->text().endsWith(other)) return a;
    return static_cast<QAction*>(nullptr);
  };
  // run starts the command; wentOn says whether its effect happened, and is checked only when the
  // answer should let it go on.
  struct Command {
    const char* name;
    std::function<void()> run;
    std::function<bool()> wentOn;
  };
  const Command commands[] = {
      {"New", [&] { form.FileNewItem1->trigger(); },
       [&] { return form.editor->toPlainText().isEmpty() && form.ScriptFileName.isEmpty(); }},
      {"Open",
       [&] {
         dlg.fake.openAnswers.push_back({other});
         form.FileOpenItem1->trigger();
       },
       [&] { return form.editor->toPlainText() == "OTHER" && form.ScriptFileName == other; }},
      {"Recent", [&] { recentOther()->trigger(); },
       [&] { return form.editor->toPlainText() == "OTHER" && form.ScriptFileName == other; }},
      {"Exit", [&] { form.FileExitItem1->trigger(); }, [&] { return !form.isVisible(); }},
      {"title-bar close", [&] { form.close(); }, [&] { return !form.isVisible(); }},
  };
  // goesOn is whether the command should carry on after this answer.
  struct Answer {
    const char* what;
    bool named;          // the script has a file already
    MsgResult answer;
    QString saveAs;      // the save dialog's answer for an unnamed script ("" cancels it)
    bool goesOn;
  };
  // Only unnamed scripts meet the save dialog, so the two save-dialog cases start unnamed.
  const Answer answers[] = {
      {"Yes, named", true, MsgResult::Yes, {}, true},
      {"Yes, save dialog answered", false, MsgResult::Yes, "fresh", true},
      {"Yes, save dialog cancelled", false, MsgResult::Yes, {}, false},
      {"No", true, MsgResult::No, {}, true},
      {"Cancel", true, MsgResult::Cancel, {}, false},
  };
  // q is rewritten each round. fresh is removed each round, so its existence shows whether this
  // round's save dialog wrote it.
  const QString q = t.file("q.qsa"), fresh = t.file("fresh.qsa");
  // Five commands times five answers gives 25 rounds, each labelled by SCOPED_TRACE in any
  // failure.
  for (const Command& c : commands)
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(c.name) + " / " + a.what);
      // Exit and close hide the form in earlier rounds, so it is shown again first.
      form.show();
      mqtest::WriteFile(q, "OLD\r\n");
      QFile::remove(fresh);
      if (a.named) {
        // The named case: q loaded, holding "OLD", still unmodified.
        form.LoadFromScriptFile(q);
      } else {
        form.editor->clear();
        form.ScriptFileName.clear();
      }
      ASSERT_NE(recentOther(), nullptr);
      // Only now does the text differ from the file and get marked unsaved.
      setText("CHANGED");
      // Calls and answers from setup are cleared, so calls[0] is this round's question.
      dlg.fake.calls.clear();
      dlg.fake.openAnswers.clear();
      dlg.fake.saveAnswers.clear();
      dlg.fake.messageAnswers = {a.answer};
      // With no queued answer, the save dialog acts as cancelled.
      if (!a.saveAs.isEmpty()) dlg.fake.saveAnswers.push_back(t.file(a.saveAs));
      c.run();
      ASSERT_FALSE(dlg.fake.calls.empty());
      EXPECT_EQ(dlg.fake.calls[0].text, "File has changed do you wish to save first?");
      EXPECT_TRUE(dlg.fake.calls[0].type == MsgType::Confirmation);
      EXPECT_EQ(dlg.fake.calls[0].buttons, mbYesNoCancel);
      // The question is the only message, so no error appeared along the way.
      EXPECT_EQ(messages().size(), 1) << messages().join("; ").toStdString();
      // q is overwritten only by Yes on a named script. For example, "No" leaves it at "OLD".
      EXPECT_EQ(mqtest::ReadFile(q), a.named && a.answer == MsgResult::Yes ? "CHANGED\r\n" : "OLD\r\n");
      EXPECT_EQ(QFileInfo::exists(fresh), !a.saveAs.isEmpty());
      if (!a.saveAs.isEmpty()) {
        EXPECT_EQ(mqtest::ReadFile(fresh), "CHANGED\r\n");
      }
      if (a.goesOn) {
        EXPECT_TRUE(c.wentOn());
      } else {
        // A stopped command must leave everything as it was before the round.
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.editor->toPlainText(), "CHANGED");
        EXPECT_TRUE(form.editor->document()->isModified());
        EXPECT_EQ(form.StatusPanel1->text(), "Modified");
        EXPECT_EQ(form.ScriptFileName, a.named ? q : QString());
      }
    }
  // Unmodified: no question at all.
  form.show();
  // q is loaded unmodified, so neither New nor close may ask anything.
  form.LoadFromScriptFile(q);
  dlg.fake.calls.clear();
  form.FileNewItem1->trigger();
  form.show();
  form.close();
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_FALSE(form.isVisible());
  // Closing stored the recent list: the tests after this one start without it.
  TRegSettings reg(kQSAKey);
  // Both sections are erased: the recent list and the settings written on close.
  reg.EraseSection(kQSAMRUSection);
  reg.EraseSection(kQSASection);
}

TEST_F(QSAEditorForm, FailedLoadAndSaveKeepWhatTheyShould) {
  // A failed load leaves an empty editor named after the file.
  setText("text before");
  // Only the first argument is loaded; the second is never read here.
  form.FormCreate({t.file("missing.qsa"), t.file("other.qsa")});
  // A single call: the load error, which names the file.
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  EXPECT_TRUE(dlg.fake.calls[0].type == MsgType::Error);
  EXPECT_TRUE(dlg.fake.calls[0].text.contains("missing.qsa"));
  EXPECT_EQ(form.ScriptFileName, t.file("missing.qsa"));
  EXPECT_TRUE(form.editor->toPlainText().isEmpty());
  // A file that failed to load is not added to the recent list.
  EXPECT_TRUE(form.RecentFiles().Entries().empty());

  // A failed save keeps text and modified flag, under the new name.
  setText("KEEP ME");
  // The folder does not exist, so writing there fails.
  const QString bad = t.file("no/folder/s.qsa");
  dlg.fake.saveAnswers.push_back(bad);
  dlg.fake.calls.clear();
  form.FileSaveAsItem1->trigger();
  ASSERT_EQ(dlg.fake.calls.size(), 2u);  // the save dialog, then the error
  EXPECT_TRUE(dlg.fake.calls[1].type == MsgType::Error);
  // The form takes the new name even though the save failed.
  EXPECT_EQ(form.ScriptFileName, bad);
  EXPECT_EQ(form.editor->toPlainText(), "KEEP ME");
  EXPECT_TRUE(form.editor->document()->isModified());

  // A failed save on New's question keeps the text too.
  dlg.fake.messageAnswers.push_back(MsgResult::Yes);
  form.FileNewItem1->trigger();
  EXPECT_EQ(form.editor->toPlainText(), "KEEP ME");
}

// Six-digit line numbers and long lines fit the status panel whole.
TEST_F(QSAEditorForm, TheStatusPanelHoldsLargeLineAndColumnNumbers) {
  form.editor->setPlainText(QString("x\n").repeated(123455) + QString(123456, 'y'));
  QTextCursor c = form.editor->textCursor();
  c.movePosition(QTextCursor::End);
  form.editor->setTextCursor(c);
  // Two spaces separate the line part from the column part.
  EXPECT_EQ(form.StatusPanel0->text(), "Line: 123456  Col: 123457");
  // The panel is at least as wide as its text, so no digit is clipped.
  EXPECT_GE(form.StatusPanel0->width(), form.StatusPanel0->fontMetrics().horizontalAdvance(form.StatusPanel0->text()));
}

TEST_F(QSAEditorForm, StatusLineAndCutCopyFollowTheSelection) {
  // Small numbers are padded to three places.
  EXPECT_EQ(form.StatusPanel0->text(), "Line:   1  Col:   1");
  // With no selection, both the buttons and the matching menu items are disabled.
  for (QWidget* w : {static_cast<QWidget*>(form.CopyBTN), static_cast<QWidget*>(form.CutBTN)})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(form.EditCopyItem1->isEnabled());
  EXPECT_FALSE(form.EditCutItem1->isEnabled());

  form.editor->setPlainText("NEXT\nJUMP(12)");
  // Selects "JUMP" on line two. The caret sits at offset 9 and line two starts at 5, so the column
  // is 9 − 5 + 1 = 5.
  select(5, 9);
  EXPECT_EQ(form.StatusPanel0->text(), "Line:   2  Col:   5");
  EXPECT_TRUE(form.CopyBTN->isEnabled());
  EXPECT_TRUE(form.CutBTN->isEnabled());
  EXPECT_TRUE(form.EditCopyItem1->isEnabled());
  EXPECT_TRUE(form.EditCutItem1->isEnabled());
  // The cut removes "JUMP". The selection is then empty, so copy turns off again.
  QTest::mouseClick(form.CutBTN, Qt::LeftButton);
  EXPECT_EQ(form.editor->toPlainText(), "NEXT\n(12)");
  EXPECT_FALSE(form.CopyBTN->isEnabled());
  EXPECT_EQ(form.StatusPanel1->text(), "Modified");
  form.EditUndoItem1->trigger();
  EXPECT_EQ(form.editor->toPlainText(), "NEXT\nJUMP(12)");
}

TEST_F(QSAEditorForm, MacrosDateAndActionsGoInAtTheCaret) {
  // The menu follows MacroCaptions in order, and each entry's object name comes from
  // MacroItemNames.
  ASSERT_EQ(form.Macros1->actions().size(), MacroCaptions().size());
  for (int i = 0; i < MacroCaptions().size(); ++i) {
    EXPECT_EQ(form.Macros1->actions()[i]->text(), MacroCaptions()[i]);
    EXPECT_EQ(form.Macros1->actions()[i]->objectName(), MacroItemNames()[i]);
  }
  form.editor->setPlainText("EXPLORER()");
  // Offset 9 is between "(" and ")", so "%Root%" goes inside the parentheses.
  select(9, 9);
  form.Macros1->findChild<QAction*>("Root1")->trigger();
  EXPECT_EQ(form.editor->toPlainText(), "EXPLORER(%Root%)");
  select(0, 8);  // "EXPLORER" selected: the macro goes behind it
  // The selected text stays in place and the macro is inserted at the end of the selection.
  form.Macros1->actions()[12]->trigger();
  EXPECT_EQ(form.editor->toPlainText(), "EXPLORER%This%(%Root%)");

  // The Today hook fixes the date, so the expected text can be built from the same date.
  form.Today = [] { return QDate(2004, 2, 29); };
  form.editor->setPlainText("date: X");
  // Selects "X". The date button replaces it with the date in the system locale's short format.
  select(6, 7);
  QTest::mouseClick(form.ToolButton12, Qt::LeftButton);
  EXPECT_EQ(form.editor->toPlainText(), "date: " + QLocale::system().toString(QDate(2004, 2, 29), QLocale::ShortFormat));

  // Two actions in a row land on one line.
  form.editor->clear();
  for (int i = 0; i < 2; ++i) {
    // The handler answers the next action dialog. Per the check below, item 10 with parameter "3"
    // produces "JUMP(3)".
    mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) {
      d->cboAction->setCurrentIndex(10);
      d->cboActionChange();
      d->cboParams->setText("3");
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    // Options1 and ToolButton10 both open the action dialog and insert its result at the caret,
    // with no line break added.
    form.Options1->trigger();
  }
  EXPECT_EQ(form.editor->toPlainText(), "JUMP(3)JUMP(3)");
  // Cancel inserts nothing.
  mqtest::OnNextModal<TfrmAction>([](TfrmAction* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
  QTest::mouseClick(form.ToolButton10, Qt::LeftButton);
  EXPECT_EQ(form.editor->toPlainText(), "JUMP(3)JUMP(3)");
}

TEST_F(QSAEditorForm, FindFindNextAndReplace) {
  // Offsets: NEXT 0–3, next 5–8, BACK 10–13, Next 15–18; total length 19.
  form.editor->setPlainText("NEXT\nnext\nBACK\nNext");
  // Find Next before any search: only a beep.
  form.EditFindNextItem1->trigger();
  EXPECT_EQ(count("beep"), 1);
  EXPECT_TRUE(messages().isEmpty());

  select(0, 4);
  form.EditFindItem1->trigger();
  EXPECT_EQ(form.FindDialog1->edtFind->text(), "NEXT");  // prefilled with the selection
  // The captions' accelerators reach their edits (and show no "&").
  for (QLineEdit* edit : {form.FindDialog1->edtFind, form.ReplaceDialog1->edtFind, form.ReplaceDialog1->edtReplace}) {
    bool labelled = false;
    // An edit counts as labelled when some label in the same parent has it as buddy.
    for (QLabel* l : edit->parentWidget()->findChildren<QLabel*>()) labelled = labelled || l->buddy() == edit;
    EXPECT_TRUE(labelled) << edit->objectName().toStdString();
  }
  // Emitting the dialog's signal runs the form's search. It ignores case and searches down from
  // the selection end (4), so the next hit is "next" at 5.
  emit form.FindDialog1->FindNext();
  EXPECT_EQ(form.editor->textCursor().selectionStart(), 5);
  // Searching on from 9 finds "Next" at 15.
  form.EditFindNextItem1->trigger();
  EXPECT_EQ(form.editor->textCursor().selectionStart(), 15);
  // Nothing is left below, so a message appears and a second beep sounds.
  form.EditFindNextItem1->trigger();
  EXPECT_EQ(messages(), QStringList{"Text \"NEXT\" not found."});
  EXPECT_EQ(count("beep"), 2);

  // Upwards with match case from the end.
  form.FindDialog1->rbUp->setChecked(true);
  form.FindDialog1->chkMatchCase->setChecked(true);
  // With the caret at the end (19), an upward search with case matched skips "Next" and "next" and
  // lands on "NEXT" at 0.
  select(19, 19);
  emit form.FindDialog1->FindNext();
  EXPECT_EQ(form.editor->textCursor().selectionStart(), 0);

  // Replace: the selected match is replaced and the next one selected.
  dlg.fake.calls.clear();
  select(0, 0);
  form.EditReplaceItem1->trigger();
  // With no selection, both replace fields start empty.
  EXPECT_EQ(form.ReplaceDialog1->edtFind->text(), "");
  EXPECT_EQ(form.ReplaceDialog1->edtReplace->text(), "");
  form.ReplaceDialog1->edtFind->setText("next");
  form.ReplaceDialog1->edtReplace->setText("BACK");
  emit form.ReplaceDialog1->FindNext();
  // The replace dialog's own search, starting at 0, finds "NEXT" at 0 for the text "next".
  EXPECT_EQ(form.editor->textCursor().selectionStart(), 0);
  // The selected match becomes "BACK", and the next match, "next" at 5, is selected.
  emit form.ReplaceDialog1->Replace();
  EXPECT_EQ(form.editor->toPlainText(), "BACK\nnext\nBACK\nNext");
  EXPECT_EQ(form.editor->textCursor().selectionStart(), 5);
  // Every remaining match in any case, here "next" and "Next", is replaced.
  emit form.ReplaceDialog1->ReplaceAll();
  EXPECT_EQ(form.editor->toPlainText(), "BACK\nBACK\nBACK\nBACK");
  // With no match left, the message is shown as a warning.
  emit form.ReplaceDialog1->ReplaceAll();
  EXPECT_EQ(messages(), QStringList{"Text \"next\" not found."});
  EXPECT_TRUE(dlg.fake.calls.back().type == MsgType::Warning);
}

TEST_F(QSAEditorForm, RecentListIsSharedAndMissingEntriesGoQuietly) {
  // With an empty list, the recent menu itself is disabled.
  EXPECT_FALSE(form.Recent1->menuAction()->isEnabled());
  const QString here = t.file("here.qsa");
  mqtest::WriteFile(here, "NEXT\r\n");
  {
    // What the authoring program's script editor left behind.
    TRegSettings reg(kQSAKey);
    reg.WriteString(kQSAMRUSection, "Item_0", t.file("gone.qsa"));
    reg.WriteInteger(kQSAMRUSection, "User_0", 0);
    reg.WriteString(kQSAMRUSection, "Item_1", here);
    reg.WriteInteger(kQSAMRUSection, "User_1", 0);
  }
  // A new form reads the list from the shared key when it is built.
  TfrmQSAEditor other(nullptr, false);
  ASSERT_TRUE(other.Recent1->menuAction()->isEnabled());
  ASSERT_EQ(other.Recent1->actions().size(), 2);
  // Captions are the index, a space, then the path.
  EXPECT_EQ(other.Recent1->actions()[0]->text(), "0 " + t.file("gone.qsa"));
  EXPECT_EQ(other.Recent1->actions()[1]->text(), "1 " + here);

  // A missing file is removed from the list without any message, and nothing is loaded.
  other.Recent1->actions()[0]->trigger();
  EXPECT_TRUE(messages().isEmpty());
  ASSERT_EQ(other.Recent1->actions().size(), 1);
  EXPECT_TRUE(other.ScriptFileName.isEmpty());

  // The remaining entry has moved to index 0.
  other.Recent1->actions()[0]->trigger();
  EXPECT_EQ(other.ScriptFileName, here);
  EXPECT_EQ(other.editor->toPlainText(), "NEXT");
  // Closing writes the list back, and only the file that still exists remains.
  other.close();
  TRecentScripts stored;
  stored.Load(TRegSettings(kQSAKey));
  ASSERT_EQ(stored.Entries().size(), 1u);
  EXPECT_EQ(stored.Entries()[0].file, here);
}

// Escape does not throw the text away.
TEST_F(QSAEditorForm, EscapeKeepsTheWindow) {
  form.show();
  setText("unsaved");
  // The key goes to the editor. No question appears and the window stays open.
  QTest::keyClick(form.editor, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(messages().isEmpty());
}

TEST_F(QSAEditorForm, SettingsLiveInTheSharedRegistrySection) {
  form.show();
  form.PrintSettings.Copies = 3;
  form.PrintSettings.Collate = false;
  QFont f("Monospace");
  f.setPointSize(17);
  form.editor->setFont(f);
  QPalette pal = form.editor->palette();
  pal.setColor(QPalette::Base, QColor(10, 20, 30));
  form.editor->setPalette(pal);
  form.resize(700, 333);
  // Closing writes the print options, font, colour and size under kQSASection.
  form.close();

  TRegSettings reg(kQSAKey);
  EXPECT_EQ(reg.ReadInteger(kQSASection, "PrintDialog.Copies", 0), 3);
  // Each of these values must exist after the close, not only the ones changed here.
  for (const char* name : {"editor.Color", "editor.Font", "PrintDialog.Collate", "PrintDialog.FromPage",
                           "PrintDialog.MaxPage", "PrintDialog.MinPage", "PrintDialog.Options",
                           "PrintDialog.PrintRange", "PrintDialog.PrintToFile", "PrintDialog.ToPage"})
    EXPECT_TRUE(reg.ValueExists(kQSASection, name)) << name;

  // A second form must pick up every value the first one stored.
  TfrmQSAEditor again(nullptr, false);
  again.show();
  EXPECT_EQ(again.PrintSettings.Copies, 3);
  EXPECT_FALSE(again.PrintSettings.Collate);
  EXPECT_EQ(again.editor->font().pointSize(), 17);
  EXPECT_EQ(again.editor->palette().color(QPalette::Base), QColor(10, 20, 30));
  EXPECT_EQ(again.size(), QSize(700, 333));
}

TEST_F(QSAEditorForm, PrintIsLeftWhenTheDialogIsCancelled) {
  int asked = 0;
  // The print dialog hook is replaced. Returning false stands for Cancel, so printing must stop
  // with no message.
  form.ExecPrintDialog = [&](QPrinter&, TPrintSettings&, QWidget*) {
    ++asked;
    return false;
  };
  form.FilePrintItem1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(messages().isEmpty());
}

// This test has no fixture, so it sets up its own fake dialogs and temporary folder.
TEST(QSAEditorStartUp, StandaloneFormAndArguments) {
  ScopedFakeDialogs dlg;
  mqtest::TempFolder t;
  mqtest::WriteFile(t.file("a.qsa"), "PLAY\r\nSTOP\r\n");

  // Per the checks below, a form built with false as its second argument has no Help menu, no help
  // actions and no help button.
  TfrmQSAEditor none(nullptr, false);
  none.FormCreate({});
  EXPECT_TRUE(none.ScriptFileName.isEmpty());
  EXPECT_TRUE(none.editor->toPlainText().isEmpty());
  EXPECT_EQ(none.windowTitle(), "QuillScript for Applications Editor");
  EXPECT_EQ(none.Help1, nullptr);
  EXPECT_EQ(none.findChild<QAction*>("Contents1"), nullptr);
  EXPECT_EQ(none.findChild<QAction*>("HelpAboutItem1"), nullptr);
  EXPECT_EQ(none.findChild<QToolButton*>("ToolButton13"), nullptr);
  // The toolbar does not end in a separator left behind where the help button would be.
  EXPECT_FALSE(none.ToolBar1->actions().last()->isSeparator());
  for (QAction* m : none.MainMenu->actions()) EXPECT_NE(m->text(), "&Help");

  TfrmQSAEditor two(nullptr, false);
  // The first argument names the script; b.qsa does not exist, yet no call is recorded, so it is
  // not read.
  two.FormCreate({t.file("a.qsa"), t.file("b.qsa")});
  EXPECT_EQ(two.ScriptFileName, t.file("a.qsa"));
  // CRLF in the file reads back as plain newlines, and the final line break is dropped.
  EXPECT_EQ(two.editor->toPlainText(), "PLAY\nSTOP");
  two.editor->appendPlainText("NEXT");
  // The name came from the argument, so saving writes directly, without a save dialog.
  two.FileSaveItem1->trigger();
  EXPECT_TRUE(dlg.fake.calls.empty());  // no name asked for
  EXPECT_EQ(mqtest::ReadFile(t.file("a.qsa")), "PLAY\r\nSTOP\r\nNEXT\r\n");

  // A name typed in other capitals opens the script that is there.
  TfrmQSAEditor upper(nullptr, false);
  // The name takes the spelling of the file that exists, so it matches a.qsa exactly.
  upper.FormCreate({t.file("A.QSA")});
  EXPECT_TRUE(dlg.fake.calls.empty());
  EXPECT_EQ(upper.ScriptFileName, t.file("a.qsa"));
  EXPECT_EQ(upper.editor->toPlainText(), "PLAY\nSTOP\nNEXT");

  // A default-built form has the Help menu, with F1 for contents and Ctrl+F1 for about.
  TfrmQSAEditor full;
  ASSERT_NE(full.Help1, nullptr);
  ASSERT_NE(full.ToolButton13, nullptr);
  EXPECT_EQ(full.Contents1->shortcut(), QKeySequence("F1"));
  EXPECT_EQ(full.HelpAboutItem1->shortcut(), QKeySequence("Ctrl+F1"));
}

}  // namespace
