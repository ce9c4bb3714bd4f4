#pragma once
// TfrmImageLibrary, the image-library editor: creates libraries from dropped
// files, lists a library's contents from its file-ID list and extracts a
// library into a folder.
//
// The authoring program creates it, optionally calls LoadImageLibrary(),
// exec()s and deletes it. The standalone program makes it its main window
// without the help button and calls FormCreate() with its arguments.
#include "archive/backup.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace mq {

class TGradProgress;

class TfrmImageLibrary : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImageLibrary(QWidget* owner = nullptr, bool helpButton = true);
  ~TfrmImageLibrary() override;

  // Lists a library on the View page; a file without a file-ID list (or no
  // file at all) lists nothing and says so.
  void LoadImageLibrary(const QString& path);
  // Start-up of the standalone program: opens the first argument, if any.
  void FormCreate(const QStringList& arguments);

  QString LibraryFileName;

  // Handlers.
  void btnNewClick();
  void btnOpenClick();
  void btnSaveClick();
  void btnExtractClick();
  void RxSpeedButton1Click();
  void DeleteItem1Click();
  void Clear1Click();
  void JvDragDrop1Drop(const QStringList& paths);
  void bufProgress(TPercentage percent);

  // True while the Create list holds files that were added or removed since
  // the last library was saved from it.
  bool CreateListModified() const { return createModified_; }

  // "View" or "Create".
  QString ActivePage() const;
  // The captions of the Create list, in list order.
  QStringList CreateListPaths() const;

  QToolBar* ToolBar = nullptr;
  QToolButton* btnNew = nullptr;
  QToolButton* btnOpen = nullptr;
  QToolButton* btnSave = nullptr;
  QToolButton* btnExtract = nullptr;
  QToolButton* RxSpeedButton1 = nullptr;  // nullptr without a help button
  QStackedWidget* nbPageControl = nullptr;
  QWidget* pageView = nullptr;
  QWidget* pageCreate = nullptr;
  QTreeWidget* lvFiles = nullptr;
  QTreeWidget* lvCreate = nullptr;
  QMenu* popCreate = nullptr;
  QAction* DeleteItem1 = nullptr;
  QAction* Clear1 = nullptr;
  TGradProgress* pbar = nullptr;
  TBackupFile buf;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // Escape does not close the window: the editor is a window with files
  // waiting in its Create list, not a question to dismiss.
  void keyPressEvent(QKeyEvent* e) override;
  // Closing asks before it drops a Create list that was not saved.
  void closeEvent(QCloseEvent* e) override;

 private:
  void showPage(QWidget* page);
  void guarded(void (TfrmImageLibrary::*handler)());
  bool busy_ = false;
  bool createModified_ = false;
};

}  // namespace mq
