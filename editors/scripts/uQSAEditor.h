#pragma once
// TfrmQSAEditor, the script editor: a plain-text editor for script files (one
// action text per line) with recent files, printing, find and replace, date
// and macro insertion and the Action Builder.
//
// The authoring program creates it, optionally calls LoadFromScriptFile()
// (which throws TFileError when the file cannot be read), exec()s and
// deletes it. The standalone program makes it its main window without the
// help menu and calls FormCreate() with its arguments.
#include "editors/scripts/QSAScript.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace mq {

// The find dialog and, with replace set, the replace dialog. Modeless; the
// editor reacts to its buttons.
class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  TFindDialog(QWidget* owner, bool replace);
  TScriptSearch Search() const;
  QLineEdit* edtFind = nullptr;
  QLineEdit* edtReplace = nullptr;  // replace dialog only
  QCheckBox* chkWholeWord = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnReplace = nullptr;     // replace dialog only
  QPushButton* btnReplaceAll = nullptr;  // replace dialog only
  QPushButton* btnCancel = nullptr;
 signals:
  void FindNext();
  void Replace();
  void ReplaceAll();
};

// The print dialog's settings that the form storage keeps.
struct TPrintSettings {
  bool Collate = true;
  int Copies = 1;
  int FromPage = 0;
  int ToPage = 0;
  int MinPage = 0;
  int MaxPage = 0;
  int Options = 0;
  int PrintRange = 0;
  bool PrintToFile = false;
};

class TfrmQSAEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmQSAEditor(QWidget* owner = nullptr, bool helpMenu = true);
  ~TfrmQSAEditor() override;

  void LoadFromScriptFile(const QString& path);
  void SaveToScriptFile(const QString& path);
  // Asks about unsaved changes: true when the command that asked may go on
  // (nothing to save, No, or Yes and the text was saved); false on Cancel
  // and when the save was cancelled. A failed save throws TFileError.
  bool QueryScriptSave();
  // Start-up of the standalone program: opens the first argument, if any; a
  // failed load is shown and leaves an empty editor named after the file.
  void FormCreate(const QStringList& arguments);

  QString ScriptFileName;

  // Handlers (menu items, tool buttons, context menu).
  void ToolButton1Click();  // New
  void ToolButton2Click();  // Open
  void FileSaveItem1Click();
  void FileSaveAsItem1Click();
  void MRUClick(int index);
  void FilePrintItem1Click();
  void FileExitItem1Click();
  void EditUndoItem1Click();
  void EditREDoItem1Click();
  void EditCutItem1Click();
  void EditCopyItem1Click();
  void EditPasteItem1Click();
  void EditSelectAllItem1Click();
  void EditFindItem1Click();
  void EditFindNextItem1Click();
  void EditReplaceItem1Click();
  void Options1Click();
  void Contents1Click();
  void HelpAboutItem1Click();
  void ToolButton12Click();
  void Window1Click(const QString& caption);
  void editorSelectionChange();
  void editorChange();

  // Prints the editor's text on a printer that is set up already.
  void PrintTo(QPrinter& printer);
  // The recent list as the form holds it.
  const TRecentScripts& RecentFiles() const { return mru_; }
  // Writes the settings to the registry now (also done on closing).
  void SaveFormStorage();
  void RestoreFormStorage();
  TPrintSettings PrintSettings;

  // Hooks for tests and callers: today's date, and the print dialog (true
  // when the user chose to print).
  std::function<QDate()> Today;
  std::function<bool(QPrinter&, TPrintSettings&, QWidget*)> ExecPrintDialog;

  QMenuBar* MainMenu = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* Tools1 = nullptr;
  QMenu* Help1 = nullptr;  // nullptr without the help menu
  QMenu* Recent1 = nullptr;
  QAction* FileNewItem1 = nullptr;
  QAction* FileOpenItem1 = nullptr;
  QAction* FileSaveItem1 = nullptr;
  QAction* FileSaveAsItem1 = nullptr;
  QAction* FilePrintItem1 = nullptr;
  QAction* FileExitItem1 = nullptr;
  QAction* EditUndoItem1 = nullptr;
  QAction* EditREDoItem1 = nullptr;
  QAction* EditCutItem1 = nullptr;
  QAction* EditCopyItem1 = nullptr;
  QAction* EditPasteItem1 = nullptr;
  QAction* EditSelectAllItem1 = nullptr;
  QAction* EditFindItem1 = nullptr;
  QAction* EditFindNextItem1 = nullptr;
  QAction* EditReplaceItem1 = nullptr;
  QAction* Options1 = nullptr;
  QAction* Contents1 = nullptr;
  QAction* HelpAboutItem1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;   // New
  QToolButton* ToolButton2 = nullptr;   // Open
  QToolButton* ToolButton4 = nullptr;   // Undo
  QToolButton* ToolButton5 = nullptr;   // Redo
  QToolButton* CutBTN = nullptr;
  QToolButton* CopyBTN = nullptr;
  QToolButton* PasteBTN = nullptr;
  QToolButton* ToolButton9 = nullptr;   // Find
  QToolButton* ToolButton10 = nullptr;  // Action Builder
  QToolButton* ToolButton12 = nullptr;  // date
  QToolButton* ToolButton13 = nullptr;  // help contents; nullptr without the help menu
  QPlainTextEdit* editor = nullptr;
  QMenu* popMacros = nullptr;
  QMenu* Macros1 = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QLabel* StatusPanel2 = nullptr;
  TFindDialog* FindDialog1 = nullptr;
  TFindDialog* ReplaceDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void guarded(const std::function<void()>& fn);
  void replaceSelection(const QString& text);
  bool findFrom(const TScriptSearch& s);
  void notFound(const QString& text);
  void doReplace();
  void doReplaceAll();
  void rebuildRecentMenu();
  void recentChanged();

  TRecentScripts mru_;
  std::optional<TScriptSearch> lastSearch_;
  bool restored_ = false;
};

}  // namespace mq
