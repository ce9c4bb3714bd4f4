#pragma once
// TfrmMovra: the authoring program's main window. Its project state (the
// public fields of TMovraProject: WorkingDir, ProjectFileName, SessionDir,
// Modified, the compile flags, CompressionChoice, OptimizeFiles ...) is the
// state every dialog and tool reads and sets; the slide rows are read and
// replaced through Rows()/SetRows()/SetRow() and the selection through
// SelectedRows()/SelectedRow().
//
// Menu items whose dialog or tool is not part of this window are in place
// with their captions and shortcuts, disabled, each with its own public slot
// (and, where the window does work around the dialog, a hook to set).
#include "shell/MovraProject.h"
#include "shell/packages/ImagePackage.h"

#include <QAbstractTableModel>
#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeView;

namespace mq {
class TfrmProgress;
}

namespace mq {

// The rows of the slide list as a table model of thirteen columns.
class TSlideListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TSlideListModel(TSlideList& list, QObject* parent = nullptr) : QAbstractTableModel(parent), list_(list) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset();

  static const QStringList& ColumnCaptions();  // "Filename", "Caption", ...
  static const std::vector<int>& ColumnWidths();

 private:
  TSlideList& list_;
};

class TfrmMovra : public QMainWindow, public TMovraProject {
  Q_OBJECT
 public:
  explicit TfrmMovra(QWidget* parent = nullptr);
  ~TfrmMovra() override;

  // Start-up with the program's arguments (without the program itself).
  void FormCreate(const QStringList& args);
  // Tip Of The Day once the window is up: at a start that names no project,
  // unless "Don't Show Tips" was ticked. programDir holds "tips.tpf" ("" =
  // the program's own folder).
  static bool TipsOpenAtStart(const QStringList& args);
  void ShowStartTips(const QStringList& args, const QString& programDir = QString());

  void SetModified(bool value) override;

  // The rows in slide order.
  const std::vector<TSlideRec>& Rows() const { return Slides.Rows(); }
  // False, with the rows as they were, for more than a show may hold.
  bool SetRows(std::vector<TSlideRec> rows);
  void SetRow(int index, const TSlideRec& row);
  std::vector<int> SelectedRows() const { return Slides.SelectedRows(); }
  int SelectedRow() const { return Slides.SelectedRow(); }  // first in row order, -1 for none
  void SetSelectedRows(const std::vector<int>& rows);

  QAction* Action(const QString& objectName) const;

  // Widgets.
  QTreeView* lvFiles = nullptr;
  QStatusBar* sbar = nullptr;
  QToolBar* tbProject = nullptr;
  QToolBar* tbFiles = nullptr;
  QMenu* pmFiles = nullptr;  // the slide list's context menu
  QMenu* mnuReopen = nullptr;

  // Hooks for the windows this form opens around its own work. Unset: the
  // command does nothing beyond its own part.
  std::function<void(const QString& path)> ShowScriptEditor;    // TfrmQSAEditor.LoadFromScriptFile
  std::function<void(const QString& path)> ShowImageViewer;     // TfrmImageView.LoadImageFile
  std::function<void(const QString& path)> ShowImageLibrary;    // TfrmImageLibrary.LoadImageLibrary
  std::function<void(int row)> ShowSlideProperties;             // TfrmProperties, SlideItem = row
  // TfrmRegions.LoadRegions; true when OK wrote the picture's regions.
  std::function<bool(int row)> ShowRegionEditor;
  // Change Selected: the value for the fields, or nothing when cancelled.
  // The caption is in lower case ("captions", "transitions", ...).
  std::function<std::optional<QString>(const QString& caption)> AskChangeValue;

  // The local files of a drop, in the order received.
  static QStringList DroppedFiles(const class QMimeData& mime);

  // Compiling: a standalone show or screen saver, or a CD front end. While a
  // compile lets events run, the commands that could interfere are disabled.
  void CompileProject();
  void CompileCDFrontEnd();
  static qint64 FileSizeOf(const QString& path);
  bool Compiling() const { return compiling_; }
  TfrmProgress* frmProgress = nullptr;  // created by the first compile, kept and hidden

  // The Remove / Change Selected commands for a submenu caption.
  void RemoveSelected(const QString& caption);
  void ChangeSelected(const QString& caption);

 public slots:
  // Project.
  void btnNewClick();
  void btnOpenClick();
  void btnSaveClick();
  void mnuSaveClick();
  void mnuSaveAsClick();
  void Exit1Click();
  void sysMRUMRUItemClick(const QString& path);
  void ClearMRUList1Click();
  void RemoveObsolete1Click();

  // Slide list.
  void FileDropper1Drop(const QString& path);
  void btnAddFileClick();
  void dndDrop(const QStringList& paths);
  void lvFilesDblClick();
  void btnRemoveFileClick();
  void Rename1Click();
  void SelectAll1Click();
  void SelectNone1Click();
  void InvertSelection1Click();
  void RemoveSelectedActions1Click();  // every item of both "&Remove Selected" submenus
  void Captions1Click();               // every item of both "Change Selected" submenus
  void btnCheckFilesClick();
  void Properties1Click();
  void Regions1Click();

  // Dialogs and tools of their own windows (disabled until they are filled in).
  void btnAddDirClick();           // TfrmAddDirectory, modeless
  void b();                        // Show Properties: TfrmShowProperties
  void btnCompileHTMLClick();      // TfrmWzExportToHTML
  void QSAEditor1Click();          // TfrmQSAEditor, empty
  void ImageLibraryEditor1Click(); // TfrmImageLibrary, empty
  void CreateThumbnails1Click();   // TfrmThumbs
  void ShowTips1Click();           // TfrmTips
  void btnAboutClick();            // TfrmAbout
  void ImportImagePackage1Click();
  void PallotCreskSlideShow1Click();  // the hidden Ctrl+Alt+I item
  void ExportImagePackage1Click();
  void SelectedImages1Click();
  void AllImages1Click();

  // Compiling (disabled until the compile is in place).
  void Compile1Click();
  void CompileAsCDFrontEnd1Click();
  void CompileAsScreeSaver1Click();
  void btnCompileClick();
  void btnTestClick();

  // Help.
  void Contents1Click();
  void KeyboardShortcuts1Click();
  void CreatingSlideshows1Click();

 protected:
  void closeEvent(class QCloseEvent* e) override;
  void dragEnterEvent(class QDragEnterEvent* e) override;
  void dropEvent(class QDropEvent* e) override;
  void RowsChanged() override;
  void CaptionChanged() override;
  QString AskSaveAsPath() override;

 private:
  QAction* act(const QString& name, const QString& caption, const QKeySequence& key = QKeySequence(),
               bool enabled = true);
  void buildMenus();
  void buildToolBars();
  void rebuildReopenMenu();
  void pullSelection();
  void pushSelection();
  void headerClicked(int column);
  void saveColumns();
  void loadColumns();
  // Runs a handler body; a failure is shown and goes no further.
  void guarded(const std::function<void()>& body);

  TSlideListModel* model_ = nullptr;
  bool syncing_ = false;
  bool compiling_ = false;
  void runCompile(bool cdFrontEnd);
  // While a compile runs, nothing may load another project or change the
  // files of the working folder it copies: true (and a hint in the status
  // bar) then.
  bool refuseWhileCompiling();
  void exportImages(const std::vector<int>& rows);
  // The question before a command writes over a file the user has in a
  // folder of their choice: "<existing> already exists. Replace it with
  // <replacement>? No keeps your file and <noDoes> beside it ...".
  TReplaceAnswer askReplace(const QString& existing, const QString& replacement, const QString& noDoes);
  void addFiles(const QStringList& paths);
  // The add routine for one of many files: a refusal waits for showRefusals.
  void addFileTold(const QString& path);
  // The refusals and warnings gathered since, in one box each, owned by over
  // (the window the add came from; this one when null).
  void showRefusals(QWidget* over = nullptr);
  QStringList refusals_;
  QStringList addWarnings_;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
};

extern TfrmMovra* frmMovra;
// The output of the last compile since the program started ("" at start).
extern QString LastOutputFile;

}  // namespace mq
