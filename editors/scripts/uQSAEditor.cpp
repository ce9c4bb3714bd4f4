/*
 * Script editor window: a plain-text editor with menus, a toolbar, a three-panel status line, a
 * context menu of macro captions, and modeless Find and Replace dialogs. Every menu, button and
 * dialog command runs through guarded(), which shows any thrown error in a box and then refreshes
 * the status line and the Cut/Copy state. Reading, writing, searching and print layout are done by
 * the QSAScript functions. Window settings, print settings and the recent list go to the registry:
 * they are restored the first time the window shows and saved when a close is allowed. The recent
 * list is also loaded in the constructor and merged with the stored list on first show.
 */
#include "editors/scripts/uQSAEditor.h"

#include "editors/ActionText.h"
#include "editors/uAction.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "editors/uAbout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace mq {

namespace {

// The file filter shared by the Open and Save As dialogs.
const char* const kScriptFilter = "QuillScript For Applications Scripts (*.qsa)";

// An empty key sequence leaves the item without a shortcut; a hint, when given, becomes both the
// status tip and the tooltip.
QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                  const QString& hint = QString()) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) a->setShortcut(key);
  if (!hint.isEmpty()) {
    a->setStatusTip(hint);
    a->setToolTip(hint);
  }
  return a;
}

QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& text, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  // Buttons without a hint show their caption as the tooltip.
  b->setToolTip(hint.isEmpty() ? text : hint);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

// The selection as plain text (paragraph separators as line feeds).
QString SelectedText(const QPlainTextEdit* e) {
  QString s = e->textCursor().selectedText();
  // Without this, a multi-line selection would never equal text taken from toPlainText(), which
  // uses line feeds, so search and replace would miss it.
  s.replace(QChar(0x2029), u'\n');
  return s;
}

bool DefaultPrintDialog(QPrinter& printer, TPrintSettings& s, QWidget* owner) {
  QPrintDialog dlg(&printer, owner);
  // An Options value of 0 keeps the dialog's own defaults, and a MaxPage of 0 leaves its page
  // limits unset.
  if (s.Options) dlg.setOptions(QAbstractPrintDialog::PrintDialogOptions(s.Options));
  if (s.MaxPage > 0) dlg.setMinMax(s.MinPage, s.MaxPage);
  // On cancel, the settings are left exactly as they were and nothing is printed.
  if (dlg.exec() != QDialog::Accepted) return false;
  s.Collate = printer.collateCopies();
  s.Copies = printer.copyCount();
  s.FromPage = printer.fromPage();
  s.ToPage = printer.toPage();
  s.MinPage = dlg.minPage();
  s.MaxPage = dlg.maxPage();
  s.Options = int(dlg.options());
  s.PrintRange = int(printer.printRange());
  // A non-empty output file name set by the dialog counts as printing to a file.
  s.PrintToFile = !printer.outputFileName().isEmpty();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- find dialog

TFindDialog::TFindDialog(QWidget* owner, bool replace) : QDialog(owner) {
  setObjectName(replace ? QStringLiteral("ReplaceDialog1") : QStringLiteral("FindDialog1"));
  setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  // Modeless so the user can keep editing while the dialog stays open.
  setModal(false);
  auto* g = new QGridLayout(this);
  auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
  g->addWidget(findLabel, 0, 0);
  edtFind = new QLineEdit(this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  findLabel->setBuddy(edtFind);  // shows the accelerator, not the "&"
  g->addWidget(edtFind, 0, 1);
  // The rows below the find field move down by one when the replace field is present: in the
  // Replace dialog the check boxes use rows 2 and 3 and the direction box row 4; in Find, rows 1,
  // 2 and 3.
  int row = 1;
  if (replace) {
    auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    g->addWidget(replaceLabel, 1, 0);
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    replaceLabel->setBuddy(edtReplace);
    g->addWidget(edtReplace, 1, 1);
    row = 2;
  }
  chkWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
  chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
  g->addWidget(chkWholeWord, row, 0, 1, 2);
  g->addWidget(chkMatchCase, row + 1, 0, 1, 2);
  auto* dir = new QGroupBox(QStringLiteral("Direction"), this);
  auto* dl = new QVBoxLayout(dir);
  rbUp = new QRadioButton(QStringLiteral("&Up"), dir);
  rbUp->setObjectName(QStringLiteral("rbUp"));
  rbDown = new QRadioButton(QStringLiteral("&Down"), dir);
  rbDown->setObjectName(QStringLiteral("rbDown"));
  // Down is the default direction, so a new search runs forward.
  rbDown->setChecked(true);
  dl->addWidget(rbUp);
  dl->addWidget(rbDown);
  g->addWidget(dir, row + 2, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
  // Enter in either field runs Find Next.
  btnFindNext->setDefault(true);
  buttons->addWidget(btnFindNext);
  connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
  if (replace) {
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnReplaceAll);
    connect(btnReplace, &QPushButton::clicked, this, &TFindDialog::Replace);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TFindDialog::ReplaceAll);
  }
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Cancel only hides the dialog, so its text and options are still there the next time it is
  // shown.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::hide);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  // The button column spans every row of the form: 5 rows in Replace, 4 in Find.
  g->addLayout(buttons, 0, 2, row + 3, 1);
}

TScriptSearch TFindDialog::Search() const {
  TScriptSearch s;
  s.text = edtFind->text();
  // Only Up searches backward; when neither radio button is checked the search runs forward.
  s.forward = !rbUp->isChecked();
  s.matchCase = chkMatchCase->isChecked();
  s.wholeWord = chkWholeWord->isChecked();
  return s;
}

// ---------------------------------------------------------------- the editor

TfrmQSAEditor::TfrmQSAEditor(QWidget* owner, bool helpMenu) : QDialog(owner) {
  setObjectName(QStringLiteral("frmQSAEditor"));
  setWindowTitle(QStringLiteral("QuillScript for Applications Editor"));
  setSizeGripEnabled(true);
  resize(640, 480);
  // Today and ExecPrintDialog are replaceable members; these are their defaults. ToolButton12Click
  // and FilePrintItem1Click also cope with their being emptied.
  Today = [] { return QDate::currentDate(); };
  ExecPrintDialog = DefaultPrintDialog;

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu1"));
  lay->setMenuBar(MainMenu);

  File1 = MainMenu->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  FileNewItem1 = MenuItem(File1, "FileNewItem1", QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")),
                          QStringLiteral("Create a new file"));
  FileOpenItem1 = MenuItem(File1, "FileOpenItem1", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")),
                           QStringLiteral("Open an existing file"));
  FileSaveItem1 = MenuItem(File1, "FileSaveItem1", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")),
                           QStringLiteral("Save current file"));
  FileSaveAsItem1 = MenuItem(File1, "FileSaveAsItem1", QStringLiteral("Save &As..."),
                             QKeySequence(QStringLiteral("F12")), QStringLiteral("Save current file under a new name"));
  Recent1 = File1->addMenu(QStringLiteral("&Recent"));
  Recent1->setObjectName(QStringLiteral("Recent1"));
  // The submenu's own action gets the same name, so it too can be found by object name.
  Recent1->menuAction()->setObjectName(QStringLiteral("Recent1"));
  File1->addSeparator();
  FilePrintItem1 = MenuItem(File1, "FilePrintItem1", QStringLiteral("&Print"), QKeySequence(QStringLiteral("Ctrl+P")),
                            QStringLiteral("Print current file"));
  File1->addSeparator();
  FileExitItem1 = MenuItem(File1, "FileExitItem1", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Alt+X")),
                           QStringLiteral("Exit this application"));

  Edit1 = MainMenu->addMenu(QStringLiteral("&Edit"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  EditUndoItem1 = MenuItem(Edit1, "EditUndoItem1", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
  EditREDoItem1 =
      MenuItem(Edit1, "EditREDoItem1", QStringLiteral("R&edo"), QKeySequence(QStringLiteral("Shift+Ctrl+Z")));
  Edit1->addSeparator();
  EditCutItem1 = MenuItem(Edit1, "EditCutItem1", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")),
                          QStringLiteral("Delete selected item"));
  EditCopyItem1 = MenuItem(Edit1, "EditCopyItem1", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")),
                           QStringLiteral("Copy selected item to clipboard"));
  EditPasteItem1 = MenuItem(Edit1, "EditPasteItem1", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")),
                            QStringLiteral("Paste contents of clipboard"));
  EditSelectAllItem1 = MenuItem(Edit1, "EditSelectAllItem1", QStringLiteral("Select &All"),
                                QKeySequence(QStringLiteral("Ctrl+A")), QStringLiteral("Selects the entire document"));
  Edit1->addSeparator();
  EditFindItem1 = MenuItem(Edit1, "EditFindItem1", QStringLiteral("&Find..."), QKeySequence(QStringLiteral("Ctrl+F")),
                           QStringLiteral("Finds the specified text"));
  EditFindNextItem1 =
      MenuItem(Edit1, "EditFindNextItem1", QStringLiteral("Find &Next"), QKeySequence(QStringLiteral("F3")));
  EditReplaceItem1 = MenuItem(Edit1, "EditReplaceItem1", QStringLiteral("R&eplace..."),
                              QKeySequence(QStringLiteral("Ctrl+H")),
                              QStringLiteral("Replaces specific text with different text"));

  Tools1 = MainMenu->addMenu(QStringLiteral("&Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  Options1 = MenuItem(Tools1, "Options1", QStringLiteral("&Actions Editor"), QKeySequence(QStringLiteral("F11")));

  // Without the help menu, Help1, Contents1, HelpAboutItem1 and ToolButton13 stay null; the
  // connection helpers below skip null items.
  if (helpMenu) {
    Help1 = MainMenu->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = MenuItem(Help1, "Contents1", QStringLiteral("Contents"), QKeySequence(QStringLiteral("F1")));
    HelpAboutItem1 = MenuItem(Help1, "HelpAboutItem1", QStringLiteral("&About..."),
                              QKeySequence(QStringLiteral("Ctrl+F1")), QStringLiteral("Show program information"));
  }

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolButton1 = ToolButton(ToolBar1, "ToolButton1", QStringLiteral("New"), QStringLiteral("Create a new file"));
  ToolButton2 = ToolButton(ToolBar1, "ToolButton2", QStringLiteral("Open"), QStringLiteral("Open an existing file"));
  ToolBar1->addSeparator();
  ToolButton4 = ToolButton(ToolBar1, "ToolButton4", QStringLiteral("Undo"), QString());
  ToolButton5 = ToolButton(ToolBar1, "ToolButton5", QStringLiteral("Redo"), QString());
  ToolBar1->addSeparator();
  CutBTN = ToolButton(ToolBar1, "CutBTN", QStringLiteral("Cut"), QStringLiteral("Delete selected item"));
  CopyBTN = ToolButton(ToolBar1, "CopyBTN", QStringLiteral("Copy"), QStringLiteral("Copy selected item to clipboard"));
  PasteBTN = ToolButton(ToolBar1, "PasteBTN", QStringLiteral("Paste"), QStringLiteral("Paste contents of clipboard"));
  ToolBar1->addSeparator();
  ToolButton9 = ToolButton(ToolBar1, "ToolButton9", QStringLiteral("Find"), QStringLiteral("Finds the specified text"));
  ToolBar1->addSeparator();
  ToolButton10 = ToolButton(ToolBar1, "ToolButton10", QStringLiteral("Actions"), QStringLiteral("Actions Editor"));
  ToolButton12 = ToolButton(ToolBar1, "ToolButton12", QStringLiteral("Date"), QStringLiteral("Insert date"));
  if (helpMenu) {
    ToolBar1->addSeparator();
    ToolButton13 = ToolButton(ToolBar1, "ToolButton13", QStringLiteral("Help"), QStringLiteral("Help"));
  }
  lay->addWidget(ToolBar1);

  editor = new QPlainTextEdit(this);
  editor->setObjectName(QStringLiteral("editor"));
  editor->setTabChangesFocus(false);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  lay->addWidget(editor, 1);

  popMacros = new QMenu(this);
  popMacros->setObjectName(QStringLiteral("popMacros"));
  // The context menu reuses the Edit menu's actions, so enabling Cut and Copy in one place also
  // changes them here.
  popMacros->addAction(EditUndoItem1);
  popMacros->addAction(EditCutItem1);
  popMacros->addAction(EditCopyItem1);
  popMacros->addAction(EditPasteItem1);
  popMacros->addSeparator();
  Macros1 = popMacros->addMenu(QStringLiteral("&Macros"));
  Macros1->setObjectName(QStringLiteral("Macros1"));
  // MacroItemNames is read at the same position as each caption.
  for (int i = 0; i < MacroCaptions().size(); ++i) {
    const QString caption = MacroCaptions()[i];
    QAction* a = Macros1->addAction(caption);
    a->setObjectName(MacroItemNames()[i]);
    // The caption is captured by value, so each item inserts its own text whatever the loop
    // variable becomes.
    connect(a, &QAction::triggered, this, [this, caption] { guarded([this, caption] { Window1Click(caption); }); });
  }
  connect(editor, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popMacros->popup(editor->viewport()->mapToGlobal(p)); });

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  // Panel 0 starts at 120 pixels and is widened in editorSelectionChange() when the text needs
  // more.
  StatusPanel0->setFixedWidth(120);
  StatusPanel1 = new QLabel(StatusBar);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel1->setFixedWidth(60);
  StatusPanel1->setAlignment(Qt::AlignCenter);
  StatusPanel2 = new QLabel(StatusBar);
  StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
  StatusPanel2->setFixedWidth(50);
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1);
  StatusBar->addWidget(StatusPanel2);
  lay->addWidget(StatusBar);

  // Both dialogs are built once, owned by the window, and only shown and hidden afterwards.
  FindDialog1 = new TFindDialog(this, false);
  ReplaceDialog1 = new TFindDialog(this, true);

  auto on = [this](QAction* a, void (TfrmQSAEditor::*h)()) {
    // Each handler is wrapped in guarded(), so a thrown failure becomes a message box and the
    // status line is refreshed after every command.
    if (a) connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
  };
  auto onButton = [this](QToolButton* b, void (TfrmQSAEditor::*h)()) {
    if (b) connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
  };
  on(FileNewItem1, &TfrmQSAEditor::ToolButton1Click);
  on(FileOpenItem1, &TfrmQSAEditor::ToolButton2Click);
  on(FileSaveItem1, &TfrmQSAEditor::FileSaveItem1Click);
  on(FileSaveAsItem1, &TfrmQSAEditor::FileSaveAsItem1Click);
  on(FilePrintItem1, &TfrmQSAEditor::FilePrintItem1Click);
  on(FileExitItem1, &TfrmQSAEditor::FileExitItem1Click);
  on(EditUndoItem1, &TfrmQSAEditor::EditUndoItem1Click);
  on(EditREDoItem1, &TfrmQSAEditor::EditREDoItem1Click);
  on(EditCutItem1, &TfrmQSAEditor::EditCutItem1Click);
  on(EditCopyItem1, &TfrmQSAEditor::EditCopyItem1Click);
  on(EditPasteItem1, &TfrmQSAEditor::EditPasteItem1Click);
  on(EditSelectAllItem1, &TfrmQSAEditor::EditSelectAllItem1Click);
  on(EditFindItem1, &TfrmQSAEditor::EditFindItem1Click);
  on(EditFindNextItem1, &TfrmQSAEditor::EditFindNextItem1Click);
  on(EditReplaceItem1, &TfrmQSAEditor::EditReplaceItem1Click);
  on(Options1, &TfrmQSAEditor::Options1Click);
  on(Contents1, &TfrmQSAEditor::Contents1Click);
  on(HelpAboutItem1, &TfrmQSAEditor::HelpAboutItem1Click);
  onButton(ToolButton1, &TfrmQSAEditor::ToolButton1Click);
  onButton(ToolButton2, &TfrmQSAEditor::ToolButton2Click);
  // Toolbar buttons call the same handlers as their menu items, so both routes behave alike.
  onButton(ToolButton4, &TfrmQSAEditor::EditUndoItem1Click);
  onButton(ToolButton5, &TfrmQSAEditor::EditREDoItem1Click);
  onButton(CutBTN, &TfrmQSAEditor::EditCutItem1Click);
  onButton(CopyBTN, &TfrmQSAEditor::EditCopyItem1Click);
  onButton(PasteBTN, &TfrmQSAEditor::EditPasteItem1Click);
  onButton(ToolButton9, &TfrmQSAEditor::EditFindItem1Click);
  onButton(ToolButton10, &TfrmQSAEditor::Options1Click);
  onButton(ToolButton12, &TfrmQSAEditor::ToolButton12Click);
  onButton(ToolButton13, &TfrmQSAEditor::Contents1Click);

  // The caret, the selection and the modified flag all feed the status line and the Cut/Copy
  // state.
  connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { editorSelectionChange(); });
  connect(editor, &QPlainTextEdit::selectionChanged, this, [this] { editorSelectionChange(); });
  connect(editor, &QPlainTextEdit::textChanged, this, [this] { editorChange(); });
  connect(editor->document(), &QTextDocument::modificationChanged, this, [this] { editorSelectionChange(); });

  auto search = [this](TFindDialog* d) {
    guarded([this, d] {
      const TScriptSearch s = d->Search();
      // The search is remembered so that F3 can repeat it after the dialog is closed.
      lastSearch_ = s;
      if (!findFrom(s)) notFound(s.text);
    });
  };
  connect(FindDialog1, &TFindDialog::FindNext, this, [search, this] { search(FindDialog1); });
  // The Replace dialog's Find Next shares the Find dialog's search path.
  connect(ReplaceDialog1, &TFindDialog::FindNext, this, [search, this] { search(ReplaceDialog1); });
  connect(ReplaceDialog1, &TFindDialog::Replace, this, [this] { guarded([this] { doReplace(); }); });
  connect(ReplaceDialog1, &TFindDialog::ReplaceAll, this, [this] { guarded([this] { doReplaceAll(); }); });

  // The recent list is read at once so that a file opened before the window
  // shows joins the stored list instead of replacing it.
  TRegSettings reg(QString::fromLatin1(kQSAKey));
  mru_.Load(reg);
  rebuildRecentMenu();
  // Building the window must not leave the document flagged, or New and Exit would ask to save an
  // empty text.
  editor->document()->setModified(false);
  editorSelectionChange();
}

TfrmQSAEditor::~TfrmQSAEditor() = default;

void TfrmQSAEditor::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const TFileError& e) {
    ShowErrorBox(e.Text(), this);
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()), this);
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unexpected failure"), this);
  }
  // Runs after success and failure alike, since a failed command may still have moved the caret or
  // changed the modified flag.
  editorSelectionChange();
}

// ---------------------------------------------------------------- files

void TfrmQSAEditor::LoadFromScriptFile(const QString& path) {
  ScriptFileName = path;
  editor->clear();
  // Clearing the document marks it modified, so the flag is reset before loading starts.
  editor->document()->setModified(false);
  const QString text = ReadScriptFile(path);
  editor->setPlainText(SplitLines(text).join(u'\n'));
  // The loaded text counts as unchanged, so Modified shows only after the user edits it.
  editor->document()->setModified(false);
  // Opening a file moves it to the top of the recent list.
  mru_.Add(path);
  rebuildRecentMenu();
  editorSelectionChange();
}

void TfrmQSAEditor::SaveToScriptFile(const QString& path) {
  ScriptFileName = path;
  // WriteScriptFile throws on failure, so the modified flag and the recent list change only after
  // a successful write.
  WriteScriptFile(path, editor->toPlainText());
  editor->document()->setModified(false);
  mru_.Add(path);
  rebuildRecentMenu();
  editorSelectionChange();
}

bool TfrmQSAEditor::QueryScriptSave() {
  // Returns true when the calling command may go on: the text is unchanged, saved, or deliberately
  // dropped.
  if (!editor->document()->isModified()) return true;
  switch (MessageDlg(QStringLiteral("File has changed do you wish to save first?"), MsgType::Confirmation,
                     mbYesNoCancel, this)) {
    case MsgResult::Yes:
      // A cancelled save dialog leaves the text unsaved: the command stops
      // too. A failed save throws to the command's handler, which stops it.
      FileSaveItem1Click();
      return !editor->document()->isModified();
    case MsgResult::No:
      return true;
    default:  // Cancel, or the question closed without an answer
      return false;
  }
}

void TfrmQSAEditor::FormCreate(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  // Only the first argument is opened; a file that cannot be read is reported in a box and the
  // editor stays open and empty.
  guarded([this, &arguments] { LoadFromScriptFile(ExistingFilePathCI(arguments.first())); });
}

void TfrmQSAEditor::ToolButton1Click() {
  if (!QueryScriptSave()) return;
  editor->clear();
  // With no file name, the next Save goes through Save As.
  ScriptFileName.clear();
  editor->document()->setModified(false);
}

void TfrmQSAEditor::ToolButton2Click() {
  if (!QueryScriptSave()) return;
  const QStringList chosen = Dialogs().OpenFiles(this, QStringLiteral("Open Document"), QString(),
                                                 QString::fromLatin1(kScriptFilter), false);
  // A cancelled dialog returns nothing or an empty name, and the current text stays as it is.
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  LoadFromScriptFile(chosen.first());
}

void TfrmQSAEditor::FileSaveItem1Click() {
  if (!ScriptFileName.isEmpty())
    SaveToScriptFile(ScriptFileName);
  else
    FileSaveAsItem1Click();
}

void TfrmQSAEditor::FileSaveAsItem1Click() {
  // The dialog adds ".qsa" to a bare name before it asks about replacing a file.
  const QString chosen = Dialogs().SaveFile(this, QStringLiteral("Save File"), QString(),
                                            QString::fromLatin1(kScriptFilter), QStringLiteral("qsa"));
  // A cancelled dialog leaves the modified flag set; QueryScriptSave relies on this to stop the
  // command that asked.
  if (chosen.isEmpty()) return;
  SaveToScriptFile(chosen);
}

void TfrmQSAEditor::MRUClick(int index) {
  // Each menu action captured its index when the menu was built, so an index past the current list
  // is ignored.
  if (index < 0 || size_t(index) >= mru_.Entries().size()) return;
  // Saving first may reorder the list: keep the name, not the position.
  const QString file = mru_.Entries()[size_t(index)].file;
  if (!QueryScriptSave()) return;
  // An existing file is opened; a missing one is dropped from the list without a message.
  if (QFileInfo(file).isFile()) {
    LoadFromScriptFile(file);
    return;
  }
  for (size_t i = 0; i < mru_.Entries().size(); ++i)
    if (mru_.Entries()[i].file == file) {
      mru_.Remove(int(i));
      break;
    }
  rebuildRecentMenu();
}

void TfrmQSAEditor::rebuildRecentMenu() {
  // Clearing the menu deletes its old actions along with their connections, so no stale index
  // survives.
  Recent1->clear();
  const auto& entries = mru_.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Captions are numbered from 0, for example "0 C:\scripts\a.qsa".
    QAction* a = Recent1->addAction(TRecentScripts::Caption(int(i), entries[i].file));
    a->setObjectName(QStringLiteral("MRU%1").arg(i));
    a->setData(int(i));
    connect(a, &QAction::triggered, this, [this, i] { guarded([this, i] { MRUClick(int(i)); }); });
  }
  // An empty list disables the Recent submenu instead of showing it empty.
  Recent1->menuAction()->setEnabled(!entries.empty());
}

void TfrmQSAEditor::FileExitItem1Click() {
  // The question is asked on closing, for Exit and the title bar alike.
  close();
}

// ---------------------------------------------------------------- printing

void TfrmQSAEditor::FilePrintItem1Click() {
  QPrinter printer;
  printer.setCollateCopies(PrintSettings.Collate);
  // The printer starts from the stored settings; at least one copy is always asked for.
  printer.setCopyCount(std::max(1, PrintSettings.Copies));
  // A page range is set only when it is usable: From 3 with To 2, or From 0, is left unset.
  if (PrintSettings.FromPage > 0 && PrintSettings.ToPage >= PrintSettings.FromPage)
    printer.setFromTo(PrintSettings.FromPage, PrintSettings.ToPage);
  // PrintRange is clamped to 0..3 when it is restored, matching QPrinter's four PrintRange values.
  printer.setPrintRange(QPrinter::PrintRange(PrintSettings.PrintRange));
  // With no dialog function, or when the dialog is cancelled, nothing is printed.
  if (!ExecPrintDialog || !ExecPrintDialog(printer, PrintSettings, this)) return;
  PrintTo(printer);
}

void TfrmQSAEditor::PrintTo(QPrinter& printer) {
  printer.setDocName(BareName(ScriptFileName));
  QPainter p;
  // A printer that cannot start throws, and guarded() turns that into a message box.
  if (!p.begin(&printer)) throw TFileError(QStringLiteral("Printing failed"));
  const QFont font = editor->font();
  p.setFont(font);
  // The metrics are taken for the printer device, so widths and line spacing are in printer
  // pixels, the same unit as the page rectangle.
  const QFontMetricsF fm(font, &printer);
  // The painter's origin is the top left of the printable area, so the paint rectangle is moved to
  // (0,0) and only its size is used.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
      -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
  const qreal width = page.width();
  // The number of lines per page, for example 6000 pixels of height with 50-pixel lines gives 120;
  // it is at least 1.
  const int perPage = std::max(1, int(page.height() / fm.lineSpacing()));
  const auto pages = LayoutPrintPages(
      editor->toPlainText(), [&](const QString& s) { return fm.horizontalAdvance(s) <= width; }, perPage);
  // Pages are numbered from 1. A requested range is clipped to the pages that exist: with 5 pages,
  // From 2 To 9 prints pages 2 to 5, and To 0 prints through the last page.
  int first = 1, last = int(pages.size());
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::max(1, printer.fromPage());
    last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
  }
  bool started = false;
  for (int n = first; n <= last; ++n) {
    // A new page is started only between pages, so the first sheet is not left blank.
    if (started) printer.newPage();
    started = true;
    // drawText places text on its baseline, so the first line starts one ascent down from the top.
    qreal y = fm.ascent();
    for (const QString& line : pages[size_t(n - 1)]) {
      p.drawText(QPointF(0, y), line);
      y += fm.lineSpacing();
    }
  }
  p.end();
}

// ---------------------------------------------------------------- editing

void TfrmQSAEditor::EditUndoItem1Click() { editor->undo(); }
void TfrmQSAEditor::EditREDoItem1Click() { editor->redo(); }
void TfrmQSAEditor::EditCutItem1Click() { editor->cut(); }
void TfrmQSAEditor::EditCopyItem1Click() { editor->copy(); }
void TfrmQSAEditor::EditPasteItem1Click() { editor->paste(); }
void TfrmQSAEditor::EditSelectAllItem1Click() { editor->selectAll(); }

void TfrmQSAEditor::replaceSelection(const QString& text) {
  // Typing through a copy of the cursor replaces any selection; handing the copy back puts the
  // caret after the inserted text.
  QTextCursor c = editor->textCursor();
  c.insertText(text);
  editor->setTextCursor(c);
}

void TfrmQSAEditor::ToolButton12Click() {
  // With Today emptied, the current date is used; the date is written in the system locale's short
  // format.
  replaceSelection(QLocale::system().toString(Today ? Today() : QDate::currentDate(), QLocale::ShortFormat));
}

// The selection is kept and the caption is added after it: selecting "x" and choosing "Foo" leaves
// "xFoo".
void TfrmQSAEditor::Window1Click(const QString& caption) { replaceSelection(SelectedText(editor) + caption); }

void TfrmQSAEditor::Options1Click() {
  // EditAction returns nothing when cancelled, and then nothing is inserted.
  if (const auto text = EditAction(this)) replaceSelection(*text);
}

// The editor's own page of the manual (the contents when it is missing).
void TfrmQSAEditor::Contents1Click() { ShowHelp(ProgramHelpFile(), QString(), objectName()); }

void TfrmQSAEditor::HelpAboutItem1Click() { ShowAbout(this); }

// ---------------------------------------------------------------- find and replace

void TfrmQSAEditor::EditFindItem1Click() {
  // The dialog opens with the selected text as the search text; with no selection, the field is
  // emptied.
  FindDialog1->edtFind->setText(SelectedText(editor));
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void TfrmQSAEditor::EditReplaceItem1Click() {
  ReplaceDialog1->edtFind->setText(SelectedText(editor));
  // The replacement field is cleared each time the dialog opens; options and direction keep their
  // last state.
  ReplaceDialog1->edtReplace->clear();
  ReplaceDialog1->show();
  ReplaceDialog1->raise();
  ReplaceDialog1->activateWindow();
}

bool TfrmQSAEditor::findFrom(const TScriptSearch& s) {
  const QTextCursor cur = editor->textCursor();
  // The search runs over the whole plain text. Going forward it starts after the current
  // selection, so repeated Find Next steps on: in "ab ab" with 0..2 selected, the next match is at
  // 3.
  const auto m = FindInScript(editor->toPlainText(), cur.selectionStart(), cur.selectionEnd(), s);
  if (!m) return false;
  QTextCursor c(editor->document());
  c.setPosition(m->first);
  c.setPosition(m->first + m->second, QTextCursor::KeepAnchor);
  editor->setTextCursor(c);
  return true;
}

void TfrmQSAEditor::notFound(const QString& text) {
  MessageDlg(QStringLiteral("Text \"%1\" not found.").arg(text), MsgType::Warning, mbOK, this);
}

void TfrmQSAEditor::EditFindNextItem1Click() {
  // F3 before any search has been made only beeps.
  if (!lastSearch_) {
    Dialogs().Beep();
    return;
  }
  if (!findFrom(*lastSearch_)) {
    notFound(lastSearch_->text);
    Dialogs().Beep();
  }
}

void TfrmQSAEditor::doReplace() {
  const TScriptSearch s = ReplaceDialog1->Search();
  lastSearch_ = s;
  // Replacement happens only when the selection already equals the search text, so the first press
  // just finds a match: with "foo" selected and "FOO" searched without Match case, "foo" is
  // replaced and the next match is selected.
  if (MatchesSearch(SelectedText(editor), s)) replaceSelection(ReplaceDialog1->edtReplace->text());
  if (!findFrom(s)) notFound(s.text);
}

void TfrmQSAEditor::doReplaceAll() {
  const TScriptSearch s = ReplaceDialog1->Search();
  lastSearch_ = s;
  // The matches do not overlap and are taken from the text as it stands before any replacement.
  const auto all = FindAllInScript(editor->toPlainText(), s);
  if (all.empty()) {
    notFound(s.text);
    return;
  }
  QTextCursor c(editor->document());
  // The edit block makes Replace All a single undo step.
  c.beginEditBlock();
  // Working from the last match back keeps earlier positions valid when the replacement has a
  // different length: with matches at 2 and 10 of length 3, replacing at 10 first leaves position
  // 2 unchanged.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    c.setPosition(it->first);
    c.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
    c.insertText(ReplaceDialog1->edtReplace->text());
  }
  c.endEditBlock();
}

// ---------------------------------------------------------------- status line

void TfrmQSAEditor::editorSelectionChange() {
  const QTextCursor c = editor->textCursor();
  // Both the line and the column are counted from 1 for display.
  const QString status = CaretStatusText(c.blockNumber() + 1, c.positionInBlock() + 1);
  StatusPanel0->setText(status);
  // The panel keeps its width until the numbers need more: then it grows,
  // so "Col" and its number are never cut off.
  const int needed = StatusPanel0->fontMetrics().horizontalAdvance(status) + 2 * StatusPanel0->margin() + 8;
  if (needed > StatusPanel0->width()) StatusPanel0->setFixedWidth(needed);
  const bool sel = c.hasSelection();
  // Cut and Copy are enabled only with a selection; the shared actions carry this to the context
  // menu as well.
  CopyBTN->setEnabled(sel);
  EditCopyItem1->setEnabled(sel);
  CutBTN->setEnabled(sel);
  EditCutItem1->setEnabled(sel);
  StatusPanel1->setText(editor->document()->isModified() ? QStringLiteral("Modified") : QString());
}

void TfrmQSAEditor::editorChange() {
  // The document keeps the modified flag itself; the status line follows.
  StatusPanel1->setText(editor->document()->isModified() ? QStringLiteral("Modified") : QString());
}

// ---------------------------------------------------------------- form storage

void TfrmQSAEditor::RestoreFormStorage() {
  TRegSettings reg(QString::fromLatin1(kQSAKey));
  const QString sec = QString::fromLatin1(kQSASection);
  // Geometry is restored only when a width was stored; the fallbacks keep the current values for
  // any value that is missing.
  if (reg.ValueExists(sec, QStringLiteral("Width"))) {
    const int w = reg.ReadInteger(sec, QStringLiteral("Width"), width());
    const int h = reg.ReadInteger(sec, QStringLiteral("Height"), height());
    const int l = reg.ReadInteger(sec, QStringLiteral("Left"), x());
    const int t = reg.ReadInteger(sec, QStringLiteral("Top"), y());
    // Sizes that are not positive, or are 20000 or more, are ignored, and so is a position 20000
    // or more away from 0 on either axis; the window then keeps its current size or place.
    if (w > 0 && h > 0 && w < 20000 && h < 20000) resize(w, h);
    if (std::abs(l) < 20000 && std::abs(t) < 20000) move(l, t);
  }
  if (reg.ReadBool(sec, QStringLiteral("Maximized"), false)) setWindowState(windowState() | Qt::WindowMaximized);
  // A color text that cannot be read leaves the editor's background as it was.
  if (const auto c = ColorFromText(reg.ReadString(sec, QStringLiteral("editor.Color"), QString()))) {
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, ToQColor(*c));
    editor->setPalette(pal);
  }
  const QString font = reg.ReadString(sec, QStringLiteral("editor.Font"), QString());
  QFont f;
  // A font string that cannot be parsed leaves the editor's font unchanged.
  if (!font.isEmpty() && f.fromString(font)) editor->setFont(f);
  TPrintSettings& p = PrintSettings;
  p.Collate = reg.ReadBool(sec, QStringLiteral("PrintDialog.Collate"), p.Collate);
  // The stored print values are bounded: Copies to 1..9999, page numbers to 0 and above, and
  // PrintRange to 0..3.
  p.Copies = std::clamp(reg.ReadInteger(sec, QStringLiteral("PrintDialog.Copies"), p.Copies), 1, 9999);
  p.FromPage = std::max(0, reg.ReadInteger(sec, QStringLiteral("PrintDialog.FromPage"), p.FromPage));
  p.MaxPage = std::max(0, reg.ReadInteger(sec, QStringLiteral("PrintDialog.MaxPage"), p.MaxPage));
  p.MinPage = std::max(0, reg.ReadInteger(sec, QStringLiteral("PrintDialog.MinPage"), p.MinPage));
  p.Options = reg.ReadInteger(sec, QStringLiteral("PrintDialog.Options"), p.Options);
  p.PrintRange = std::clamp(reg.ReadInteger(sec, QStringLiteral("PrintDialog.PrintRange"), p.PrintRange), 0, 3);
  p.PrintToFile = reg.ReadBool(sec, QStringLiteral("PrintDialog.PrintToFile"), p.PrintToFile);
  p.ToPage = std::max(0, reg.ReadInteger(sec, QStringLiteral("PrintDialog.ToPage"), p.ToPage));
  const QString active = reg.ReadString(sec, QStringLiteral("ActiveControl"), QString());
  if (!active.isEmpty())
    if (auto* w = findChild<QWidget*>(active)) w->setFocus();
  // This replaces the recent list with the stored one; showEvent merges back the files opened
  // before.
  mru_.Load(reg);
  rebuildRecentMenu();
}

void TfrmQSAEditor::SaveFormStorage() {
  TRegSettings reg(QString::fromLatin1(kQSAKey));
  const QString sec = QString::fromLatin1(kQSASection);
  // While the window is maximized, its normal geometry is stored, so restoring gives the
  // unmaximized size plus the Maximized flag.
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  reg.WriteInteger(sec, QStringLiteral("Left"), g.x());
  reg.WriteInteger(sec, QStringLiteral("Top"), g.y());
  reg.WriteInteger(sec, QStringLiteral("Width"), g.width());
  reg.WriteInteger(sec, QStringLiteral("Height"), g.height());
  reg.WriteBool(sec, QStringLiteral("Maximized"), isMaximized());
  QWidget* focus = focusWidget();
  // A focused widget without an object name stores an empty name, which restoring ignores.
  reg.WriteString(sec, QStringLiteral("ActiveControl"), focus ? focus->objectName() : QString());
  reg.WriteString(sec, QStringLiteral("editor.Color"),
                  ColorToText(FromQColor(editor->palette().color(QPalette::Base))));
  reg.WriteString(sec, QStringLiteral("editor.Font"), editor->font().toString());
  const TPrintSettings& p = PrintSettings;
  reg.WriteBool(sec, QStringLiteral("PrintDialog.Collate"), p.Collate);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.Copies"), p.Copies);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.FromPage"), p.FromPage);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.MaxPage"), p.MaxPage);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.MinPage"), p.MinPage);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.Options"), p.Options);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.PrintRange"), p.PrintRange);
  reg.WriteBool(sec, QStringLiteral("PrintDialog.PrintToFile"), p.PrintToFile);
  reg.WriteInteger(sec, QStringLiteral("PrintDialog.ToPage"), p.ToPage);
  mru_.Save(reg);
}

void TfrmQSAEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Settings are restored only once per window, on the first show.
  if (restored_) return;
  restored_ = true;
  // Typing goes into the text from the start; a stored active control, if
  // any, takes the focus instead.
  editor->setFocus();
  // The stored list joins the files opened before the window showed.
  const TRecentScripts opened = mru_;
  guarded([this] { RestoreFormStorage(); });
  // Re-adding from oldest to newest leaves the newest on top: files opened [B, A] over a stored
  // [C, A] give [B, A, C].
  for (auto it = opened.Entries().rbegin(); it != opened.Entries().rend(); ++it) mru_.Add(it->file, it->tag);
  rebuildRecentMenu();
}

void TfrmQSAEditor::closeEvent(QCloseEvent* e) {
  // If the save question throws, for example because the save failed, goOn stays false and the
  // window stays open.
  bool goOn = false;
  guarded([this, &goOn] { goOn = QueryScriptSave(); });
  if (!goOn) {
    e->ignore();
    return;
  }
  // Settings are written only once the close has been allowed.
  guarded([this] { SaveFormStorage(); });
  QDialog::closeEvent(e);
}

void TfrmQSAEditor::keyPressEvent(QKeyEvent* e) {
  // Escape must not close the editor and lose the text.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace mq
