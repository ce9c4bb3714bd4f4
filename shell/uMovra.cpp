#include "shell/uMovra.h"

#include "platform/BytePath.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "editors/library/uImageLibrary.h"
#include "editors/scripts/uQSAEditor.h"
#include "htmlexport/uWzExportToHTML.h"
#include "imagetools/thumbs/uThumbs.h"
#include "imagetools/effects/uEffects.h"
#include "imagetools/uImageView.h"
#include "shell/compile/Compiler.h"
#include "shell/compile/uProgress.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/dialogs/DialogParts.h"
#include "editors/uAbout.h"
#include "shell/dialogs/uAddDir.h"
#include "shell/dialogs/uChange.h"
#include "shell/dialogs/uFileProperties.h"
#include "shell/dialogs/uRegions.h"
#include "shell/dialogs/uShowProperties.h"
#include "shell/dialogs/uTipDialog.h"
#include "shell/importer/ForeignShow.h"
#include "shell/packages/ImagePackage.h"
#include "showoptions/ShowOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <exception>
#include <utility>

namespace mq {

// The one main window, set by the constructor and cleared by the destructor only while it still
// points at that window.
TfrmMovra* frmMovra = nullptr;
// The output path named by the most recent compile that named one; btnTestClick runs it after a CD
// front-end compile.
QString LastOutputFile;

namespace {
const QString kGridKey = QStringLiteral("\\Software\\Orbenware\\MQGrid");
// The section under kGridKey that holds the list's column order, widths and sort state.
const QString kGridSection = QStringLiteral("lvFiles");
// The Add File dialog's filter; it only narrows what the dialog lists, and AddFile may still
// refuse a chosen file with a reason.
const QString kAddFileFilter = QStringLiteral(
    "Supported File Types (*.GIF *.BMP *.JPG *.JPEG *.WMF *.ICO *.PNG *.EMF *.TGA *.PCX *.AVI *.rtf *.wav *.dib "
    "*.qsa *.txt *.swf)");
const QString kProjectFilter = QStringLiteral("Project Files (*.mqp)");
}  // namespace

// ---------------------------------------------------------------- model

const QStringList& TSlideListModel::ColumnCaptions() {
  // One caption per column in model order; columnCount is the size of this list (13), and
  // ColumnWidths holds one width for each of these captions.
  static const QStringList c = {"Filename",    "Caption",    "Transition", "Interval",    "Background",
                                "Stretch",     "Centre",     "OnLoad",     "OnComplete",  "OnMouseOver",
                                "OnMouseOut",  "OnMouseClick", "Ignore"};
  return c;
}

const std::vector<int>& TSlideListModel::ColumnWidths() {
  // Default widths in pixels, by logical column; loadColumns replaces them with stored widths when
  // the settings hold valid ones.
  static const std::vector<int> w = {250, 200, 75, 65, 75, 50, 50, 150, 150, 150, 150, 150, 50};
  return w;
}

// A flat list: only the invisible root has children, so any valid parent reports no rows and no
// columns.
int TSlideListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.Count(); }
int TSlideListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ColumnCaptions().size());
}

QVariant TSlideListModel::data(const QModelIndex& index, int role) const {
  // An index past the end of the list yields an empty value, so a view asking between a row change
  // and the next reset reads no missing row.
  if (!index.isValid() || index.row() >= list_.Count()) return {};
  // The tooltip repeats the cell's text, so a name cut off by a narrow column can still be read
  // whole.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    // A name's bytes that are not UTF-8 read as Windows-1252 characters.
    return DisplayFileName(TSlideList::ColumnText(list_.Row(index.row()), index.column()));
  return {};
}

QVariant TSlideListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers carry captions; a section outside the caption list shows nothing.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCaptions().size())
    return ColumnCaptions()[section];
  return {};
}

// The model sends no per-row signals: every add, delete, rename or sort is shown by a full reset,
// which also empties the view's selection; RowsChanged puts it back.
void TSlideListModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------- form

TfrmMovra::TfrmMovra(QWidget* parent) : QMainWindow(parent) {
  // Registered as the global window before any child is built.
  frmMovra = this;
  setObjectName(QStringLiteral("frmMovra"));
  setWindowTitle(Caption);
  resize(800, 600);
  setAcceptDrops(true);

  // The model reads its rows from Slides, so the view shows whatever Slides holds after each
  // reset.
  model_ = new TSlideListModel(Slides, this);
  lvFiles = new QTreeView(this);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setModel(model_);
  lvFiles->setRootIsDecorated(false);
  lvFiles->setItemsExpandable(false);
  lvFiles->setUniformRowHeights(true);
  lvFiles->setAllColumnsShowFocus(true);
  // Whole rows are selected, several at once; cells are never edited in place, so every change
  // goes through a dialog or a Change Selected item.
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A right click emits customContextMenuRequested, which pops up pmFiles below.
  lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  ShowGridLines(lvFiles);
  // Columns can be dragged into another order, which saveColumns stores; a header click sorts
  // through headerClicked, and the arrow stays hidden until the first sort.
  lvFiles->header()->setSectionsMovable(true);
  lvFiles->header()->setSectionsClickable(true);
  lvFiles->header()->setSortIndicatorShown(false);
  // Each logical column gets its default width; loadColumns may then override them.
  for (int i = 0; i < int(TSlideListModel::ColumnWidths().size()); ++i)
    lvFiles->setColumnWidth(i, TSlideListModel::ColumnWidths()[size_t(i)]);
  setCentralWidget(lvFiles);
  // Every selection change the user makes is copied into Slides; changes made by pushSelection are
  // ignored there through syncing_.
  connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { pullSelection(); });
  connect(lvFiles, &QTreeView::doubleClicked, this, [this] { lvFilesDblClick(); });
  connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int c) { headerClicked(c); });
  // pmFiles is read only when the signal fires, by which time buildMenus has made it; the viewport
  // position is mapped to screen coordinates for the popup.
  connect(lvFiles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmFiles->popup(lvFiles->viewport()->mapToGlobal(p)); });

  sbar = new QStatusBar(this);
  sbar->setObjectName(QStringLiteral("sbar"));
  setStatusBar(sbar);

  // Menus and tool bars come before loadColumns, and loadColumns after the view has its columns
  // and default widths, so stored widths win over the defaults.
  buildMenus();
  buildToolBars();
  loadColumns();

  // The slide dialogs (a caller may replace these hooks).
  ShowSlideProperties = [this](int row) {
    // A row outside the list opens nothing.
    if (row < 0 || row >= int(Rows().size())) return;
    // The dialog edits a copy through SlideItem; the copy is stored by SetRow only when it differs
    // from the row afterwards, so Cancel without Apply stores nothing.
    TSlideRec rec = Rows()[size_t(row)];
    TfrmProperties dlg;
    dlg.SlideItem = &rec;
    dlg.FillFromRow(rec);
    dlg.exec();
    if (!(rec == Rows()[size_t(row)])) SetRow(row, rec);  // written by OK or Apply
  };
  ShowRegionEditor = [this](int row) {
    if (row < 0 || row >= int(Rows().size())) return false;
    // The editor works on the working folder and the row's file name; true only when it is
    // accepted, which lets Regions1Click mark the project modified.
    TfrmRegions dlg(WorkingDir, this);
    dlg.SlideFileName = Rows()[size_t(row)].FileName;
    dlg.LoadRegions();
    return dlg.exec() == QDialog::Accepted;
  };
  ShowScriptEditor = [this](const QString& path) {
    TfrmQSAEditor dlg(this);
    dlg.LoadFromScriptFile(path);
    dlg.exec();
  };
  ShowImageViewer = [this](const QString& path) {
    // The viewer lives only for its modal run and is deleted right after it.
    auto* viewer = new TfrmImageView(this);
    viewer->LoadImageFile(path);
    viewer->exec();
    delete viewer;
  };
  ShowImageLibrary = [this](const QString& path) {
    TfrmImageLibrary dlg(this);
    dlg.LoadImageLibrary(path);
    dlg.exec();
  };
  // Registered for the whole program: the runner shows the effects dialog on the given image and
  // tells whether it was accepted.
  SetPictureEffectsRunner([](TOrImage* image, QWidget* parent) {
    TfrmEffects dlg(parent);
    dlg.Target = image;
    return dlg.exec() == QDialog::Accepted;
  });
  // No value when the change dialog is cancelled, and ChangeSelected then changes no field.
  AskChangeValue = [this](const QString& caption) -> std::optional<QString> {
    const std::optional<FieldChange> change = AskChangeSelected(this, caption);
    if (!change) return std::nullopt;
    return change->value;
  };
}

TfrmMovra::~TfrmMovra() {
  // Cleared only when it still names this window, so a newer window stays registered.
  if (frmMovra == this) frmMovra = nullptr;
  // The rows (the TMovraProject base) go before the widgets do: a shown list
  // must not ask its model for them while the window hides its children.
  delete lvFiles;
  lvFiles = nullptr;
}

// Runs a handler and turns any exception into an error box over the window: EZLBError by its text,
// a standard exception by its UTF-8 message, anything else as "Unknown error"; nothing propagates
// into Qt's event loop.
void TfrmMovra::guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const EZLBError& e) {
    ShowErrorBox(e.text, this);
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromUtf8(e.what()), this);
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unknown error"), this);
  }
}

// Each action is a child of the window, so Action finds it by object name; the caption is also
// kept in data, which the Remove Selected and Change Selected handlers read back to learn which
// field an item stands for.
QAction* TfrmMovra::act(const QString& name, const QString& caption, const QKeySequence& key, bool enabled) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setData(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setEnabled(enabled);
  return a;
}

// The first action of that object name among the window's descendants, or null; object names are
// kept distinct by the suffixes fieldMenus adds.
QAction* TfrmMovra::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TfrmMovra::buildMenus() {
  // Connects an action to a member handler run through guarded, and returns the action so it can
  // be added to a menu in the same expression.
  auto wire = [this](QAction* a, void (TfrmMovra::*slot)()) {
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    return a;
  };
  QMenuBar* mb = menuBar();

  // File
  QMenu* file = mb->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(wire(act("mnuNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N)), &TfrmMovra::btnNewClick));
  file->addAction(wire(act("mnuOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)), &TfrmMovra::btnOpenClick));
  file->addAction(wire(act("mnuSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)), &TfrmMovra::mnuSaveClick));
  file->addAction(wire(act("mnuSaveAs", "&Save As", QKeySequence(Qt::Key_F12)), &TfrmMovra::mnuSaveAsClick));
  file->addSeparator();
  QMenu* imp = file->addMenu(QStringLiteral("&Import"));
  imp->setObjectName(QStringLiteral("Import1"));
  imp->addAction(wire(act("ImportImagePackage1", "&Image Package", QKeySequence(Qt::CTRL | Qt::Key_I)),
                      &TfrmMovra::ImportImagePackage1Click));
  // Wired like the others but added to no menu.
  QAction* hidden = wire(act("PallotCreskSlideShow1", "Import Show", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)),
                         &TfrmMovra::PallotCreskSlideShow1Click);
  // Not shown in the submenu, yet its shortcut works: an invisible QAction is
  // disabled, so the item lives on the window only.
  addAction(hidden);
  QMenu* exp = file->addMenu(QStringLiteral("&Export"));
  exp->setObjectName(QStringLiteral("Export1"));
  exp->addAction(wire(act("ExportImagePackage1", "&Image Package", QKeySequence(Qt::CTRL | Qt::Key_E)),
                      &TfrmMovra::ExportImagePackage1Click));
  exp->addAction(wire(act("SelectedImages1", "&Selected Images", {}), &TfrmMovra::SelectedImages1Click));
  exp->addAction(wire(act("AllImages1", "&All Images", {}), &TfrmMovra::AllImages1Click));
  file->addSeparator();
  // Refilled from the MRU list each time it is about to be shown.
  mnuReopen = file->addMenu(QStringLiteral("Reopen"));
  mnuReopen->setObjectName(QStringLiteral("mnuReopen"));
  connect(mnuReopen, &QMenu::aboutToShow, this, [this] { rebuildReopenMenu(); });
  // Wired but placed in no menu here: rebuildReopenMenu appends these two to the end of Reopen on
  // every rebuild, finding them by object name.
  wire(act("ClearMRUList1", "&Clear MRU List"), &TfrmMovra::ClearMRUList1Click);
  wire(act("RemoveObsolete1", "&Remove Obsolete"), &TfrmMovra::RemoveObsolete1Click);
  file->addSeparator();
  file->addAction(wire(act("Exit1", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4)), &TfrmMovra::Exit1Click));

  // Edit
  auto fieldMenus = [&](QMenu* parentMenu, const QString& suffix) {
    // fieldMenus runs twice, for the Edit menu with suffix "1" and the context menu with "2", so
    // the same caption gives two distinct object names, such as "RemoveSelectedCaption1" and
    // "RemoveSelectedCaption2".
    QMenu* rem = parentMenu->addMenu(QStringLiteral("&Remove Selected"));
    rem->setObjectName(QStringLiteral("RemoveSelected") + suffix);
    for (const QString& c : RemoveSelectedCaptions()) {
      QAction* a = act(QStringLiteral("RemoveSelected") + c + suffix, c);
      wire(a, &TfrmMovra::RemoveSelectedActions1Click);
      rem->addAction(a);
    }
    QMenu* chg = parentMenu->addMenu(QStringLiteral("Change Selected"));
    chg->setObjectName(QStringLiteral("ChangeSelected") + suffix);
    for (const QString& c : ChangeSelectedCaptions()) {
      QAction* a = act(c + suffix, c);
      wire(a, &TfrmMovra::Captions1Click);
      chg->addAction(a);
    }
  };
  QMenu* edit = mb->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("Edit1"));
  edit->addAction(wire(act("AddFile1", "&Add File", QKeySequence(Qt::Key_Insert)), &TfrmMovra::btnAddFileClick));
  edit->addAction(wire(act("AddDirectory1", "A&dd Directory", QKeySequence(Qt::CTRL | Qt::Key_Insert)),
                       &TfrmMovra::btnAddDirClick));
  edit->addAction(wire(act("Rename1", "&Rename"), &TfrmMovra::Rename1Click));
  edit->addSeparator();
  edit->addAction(wire(act("SelectAll1", "&Select All", QKeySequence(Qt::CTRL | Qt::Key_A)), &TfrmMovra::SelectAll1Click));
  edit->addAction(wire(act("SelectNone1", "&Select None", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A)),
                       &TfrmMovra::SelectNone1Click));
  edit->addAction(wire(act("InvertSelection1", "&Invert Selection", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A)),
                       &TfrmMovra::InvertSelection1Click));
  edit->addSeparator();
  fieldMenus(edit, QStringLiteral("1"));
  edit->addAction(wire(act("DeleteSelectedItems1", "&Delete Selected Items", QKeySequence(Qt::Key_Delete)),
                       &TfrmMovra::btnRemoveFileClick));
  edit->addAction(wire(act("CheckFiles1", "&Check Files", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F2)),
                       &TfrmMovra::btnCheckFilesClick));
  edit->addAction(wire(act("Regions1", "&Regions", QKeySequence(Qt::CTRL | Qt::Key_R)), &TfrmMovra::Regions1Click));

  // Project
  QMenu* proj = mb->addMenu(QStringLiteral("&Project"));
  proj->setObjectName(QStringLiteral("Project1"));
  proj->addAction(wire(act("Compile1", "&Compile As Standalone", QKeySequence(Qt::CTRL | Qt::Key_F9)),
                       &TfrmMovra::Compile1Click));
  proj->addAction(wire(act("CompileAsCDFrontEnd1", "&Compile As CD Front End",
                           QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9)),
                       &TfrmMovra::CompileAsCDFrontEnd1Click));
  // Ctrl+Alt+F9 switches to a text console on Linux desktops and never reaches
  // the program there; Shift+Ctrl+Alt+F9 does, and the menu shows both.
  QAction* saver = wire(act("CompileAsScreeSaver1", "Compile As &ScreenSaver"), &TfrmMovra::CompileAsScreeSaver1Click);
  // Both sequences trigger the item; the first is the primary one.
  saver->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F9),
                       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F9)});
  // The text after the tab names both sequences in the platform's own spelling, so the menu shows
  // the one that reaches the program on Linux as well.
  saver->setText(saver->text() + u'\t' + saver->shortcuts()[0].toString(QKeySequence::NativeText) +
                 QStringLiteral(", ") + saver->shortcuts()[1].toString(QKeySequence::NativeText));
  proj->addAction(saver);
  proj->addAction(wire(act("Test1", "&Test", QKeySequence(Qt::Key_F9)), &TfrmMovra::btnTestClick));
  proj->addSeparator();
  proj->addAction(wire(act("ExportToHTML1", "&Export To HTML", QKeySequence(Qt::CTRL | Qt::Key_F5)),
                       &TfrmMovra::btnCompileHTMLClick));
  // b is the Show Properties handler, shared with the tool-bar button of the same caption.
  proj->addAction(wire(act("ShowProperties1", "&Show Properties", QKeySequence(Qt::Key_F11)), &TfrmMovra::b));

  // Tools
  QMenu* tools = mb->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  tools->addAction(wire(act("QSAEditor1", "&QSA Editor", QKeySequence(Qt::Key_F2)), &TfrmMovra::QSAEditor1Click));
  tools->addAction(wire(act("ImageLibraryEditor1", "&Image Library Editor", QKeySequence(Qt::Key_F4)),
                        &TfrmMovra::ImageLibraryEditor1Click));
  tools->addAction(wire(act("CreateThumbnails1", "Create Thumb&nails", QKeySequence(Qt::Key_F5)),
                        &TfrmMovra::CreateThumbnails1Click));

  // Help
  QMenu* help = mb->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  help->addAction(wire(act("Contents1", "&Contents", QKeySequence(Qt::Key_F1)), &TfrmMovra::Contents1Click));
  help->addAction(wire(act("KeyboardShortcuts1", "&Keyboard Shortcuts"), &TfrmMovra::KeyboardShortcuts1Click));
  help->addAction(wire(act("CreatingSlideshows1", "&Creating Slideshows"), &TfrmMovra::CreatingSlideshows1Click));
  help->addSeparator();
  help->addAction(wire(act("ShowTips1", "&Show Tips", {}), &TfrmMovra::ShowTips1Click));
  help->addAction(wire(act("About1", "&About...", QKeySequence(Qt::CTRL | Qt::Key_F1)), &TfrmMovra::btnAboutClick));

  // The slide list's context menu. Its items carry the shortcuts for display;
  // the window's menu items are the ones that fire.
  pmFiles = new QMenu(this);
  // The items below repeat window commands for the selected rows; several run the same handlers as
  // the Edit menu.
  pmFiles->setObjectName(QStringLiteral("pmFiles"));
  // The default item, shown in bold, does what a double click on a row does.
  QAction* open = wire(act("OpenFile1", "&Open File"), &TfrmMovra::lvFilesDblClick);
  QFont bold = open->font();
  bold.setBold(true);
  open->setFont(bold);
  pmFiles->addAction(open);
  pmFiles->setDefaultAction(open);
  pmFiles->addAction(wire(act("Rename2", "&Rename"), &TfrmMovra::Rename1Click));
  fieldMenus(pmFiles, QStringLiteral("2"));
  pmFiles->addAction(wire(act("EditRegions1", "&Edit Regions", {}), &TfrmMovra::Regions1Click));
  pmFiles->addSeparator();
  pmFiles->addAction(wire(act("AddFile2", "&Add File"), &TfrmMovra::btnAddFileClick));
  pmFiles->addAction(wire(act("AddDirectory2", "&Add Directory", {}), &TfrmMovra::btnAddDirClick));
  // Limited to the menu widget itself, so a Delete key pressed in the window fires only the Edit
  // menu's item, not both.
  QAction* del = wire(act("DeleteSelected1", "&Delete Selected"), &TfrmMovra::btnRemoveFileClick);
  del->setShortcut(QKeySequence(Qt::Key_Delete));
  del->setShortcutContext(Qt::WidgetShortcut);
  pmFiles->addAction(del);
  pmFiles->addSeparator();
  pmFiles->addAction(wire(act("CheckFiles2", "&Check Files"), &TfrmMovra::btnCheckFilesClick));
  pmFiles->addAction(wire(act("Properties1", "&Properties", {}), &TfrmMovra::Properties1Click));
}

void TfrmMovra::buildToolBars() {
  // As wire, and the tool button made for the action also takes the action's object name, so the
  // button can be found by name.
  auto button = [this](QToolBar* bar, const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                       void (TfrmMovra::*slot)(), bool enabled) {
    QAction* a = act(name, caption, {}, enabled);
    a->setIcon(style()->standardIcon(icon));
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    bar->addAction(a);
    // widgetForAction gives the button the bar made for the action.
    if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(name);
  };
  tbProject = addToolBar(QStringLiteral("Project"));
  tbProject->setObjectName(QStringLiteral("tbProject"));
  // Icons come from the style's standard set, drawn at 32 pixels.
  tbProject->setIconSize(QSize(32, 32));
  tbProject->setMovable(false);
  button(tbProject, "btnNew", "New", QStyle::SP_FileIcon, &TfrmMovra::btnNewClick, true);
  button(tbProject, "btnOpen", "Open", QStyle::SP_DialogOpenButton, &TfrmMovra::btnOpenClick, true);
  button(tbProject, "btnSave", "Save", QStyle::SP_DialogSaveButton, &TfrmMovra::btnSaveClick, true);
  tbProject->addSeparator();
  button(tbProject, "btnCompile", "Compile", QStyle::SP_MediaPlay, &TfrmMovra::btnCompileClick, true);
  button(tbProject, "btnCompileHTML", "Export To HTML", QStyle::SP_DriveNetIcon, &TfrmMovra::btnCompileHTMLClick, true);
  tbProject->addSeparator();
  button(tbProject, "btnTest", "Test", QStyle::SP_MediaSeekForward, &TfrmMovra::btnTestClick, true);
  button(tbProject, "btnShowProperties", "Show Properties", QStyle::SP_FileDialogDetailedView, &TfrmMovra::b, true);
  tbProject->addSeparator();
  button(tbProject, "btnHelp", "Help", QStyle::SP_DialogHelpButton, &TfrmMovra::Contents1Click, true);

  tbFiles = addToolBar(QStringLiteral("Files"));
  tbFiles->setObjectName(QStringLiteral("tbFiles"));
  tbFiles->setIconSize(QSize(32, 32));
  tbFiles->setMovable(false);
  button(tbFiles, "btnAddFile", "Add File", QStyle::SP_FileDialogNewFolder, &TfrmMovra::btnAddFileClick, true);
  button(tbFiles, "btnRemoveFile", "Delete Selected", QStyle::SP_TrashIcon, &TfrmMovra::btnRemoveFileClick, true);
  tbFiles->addSeparator();
  button(tbFiles, "btnAddDir", "Add Directory", QStyle::SP_DirIcon, &TfrmMovra::btnAddDirClick, true);
  button(tbFiles, "btnOpenFile", "Open File", QStyle::SP_DirOpenIcon, &TfrmMovra::lvFilesDblClick, true);
  tbFiles->addSeparator();
  button(tbFiles, "btnCheckFiles", "Check Files", QStyle::SP_DialogApplyButton, &TfrmMovra::btnCheckFilesClick, true);
  button(tbFiles, "btnProperties", "Properties", QStyle::SP_FileDialogInfoView, &TfrmMovra::Properties1Click, true);
}

void TfrmMovra::rebuildReopenMenu() {
  // Rebuilt from scratch on every show, so an entry the MRU list dropped never lingers.
  mnuReopen->clear();
  for (const QString& p : MRU.Items()) {
    // A "&" of the path is shown as itself, not taken for an accelerator.
    QAction* a = mnuReopen->addAction(QString(p).replace(u'&', QStringLiteral("&&")));
    // The path is captured by value, so each item keeps its own path after later rebuilds.
    connect(a, &QAction::triggered, this, [this, p] { guarded([this, p] { sysMRUMRUItemClick(p); }); });
  }
  mnuReopen->addSeparator();
  // The same two actions each time: adding them to a menu does not move them away from the window.
  mnuReopen->addAction(Action(QStringLiteral("ClearMRUList1")));
  mnuReopen->addAction(Action(QStringLiteral("RemoveObsolete1")));
}

void TfrmMovra::FormCreate(const QStringList& args) {
  // A start that throws shows an error and leaves the window up; the title is then set from
  // Caption whatever Start did.
  guarded([&] { Start(args); });
  setWindowTitle(Caption);
}

void TfrmMovra::SetModified(bool value) { TMovraProject::SetModified(value); }

void TfrmMovra::RowsChanged() {
  // syncing_ stays set during the reset, so the selectionChanged the view emits as it empties does
  // not clear Slides' selection through pullSelection.
  syncing_ = true;
  model_->Reset();
  syncing_ = false;
  // The reset emptied the view's selection; pushSelection rebuilds it from Slides.
  pushSelection();
}

void TfrmMovra::CaptionChanged() { setWindowTitle(Caption); }

void TfrmMovra::pullSelection() {
  // Changes pushSelection or a reset make in the view are not copied back.
  if (syncing_) return;
  std::vector<int> rows;
  // selectedRows gives one index for each row selected across all its columns, which SelectRows
  // behaviour ensures.
  for (const QModelIndex& i : lvFiles->selectionModel()->selectedRows()) rows.push_back(i.row());
  Slides.SetSelectedRows(rows);
}

void TfrmMovra::pushSelection() {
  syncing_ = true;
  QItemSelection sel;
  // Each range spans the row's first to last column, so the view reports the row among
  // selectedRows.
  const int last = model_->columnCount() - 1;
  for (int r : Slides.SelectedRows()) sel.select(model_->index(r, 0), model_->index(r, last));
  // ClearAndSelect replaces whatever the view had selected with exactly the rows of Slides.
  lvFiles->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

bool TfrmMovra::SetRows(std::vector<TSlideRec> rows) {
  // When Slides refuses the rows, neither the list nor the view changes and false goes back to the
  // caller.
  if (!Slides.SetRows(std::move(rows))) return false;
  RowsChanged();
  return true;
}

void TfrmMovra::SetRow(int index, const TSlideRec& row) {
  Slides.SetRow(index, row);
  RowsChanged();
}

void TfrmMovra::SetSelectedRows(const std::vector<int>& rows) {
  Slides.SetSelectedRows(rows);
  pushSelection();
}

void TfrmMovra::headerClicked(int column) {
  // A second click on the sorted column flips the direction; another column starts ascending:
  // Caption, Caption, Interval sorts Caption up, Caption down, Interval up.
  if (column == sortColumn_)
    sortAscending_ = !sortAscending_;
  else {
    sortColumn_ = column;
    sortAscending_ = true;
  }
  // The rows themselves are reordered, so the project is marked modified and the new sort is
  // stored with the columns.
  Slides.Sort(column, sortAscending_);
  lvFiles->header()->setSortIndicatorShown(true);
  lvFiles->header()->setSortIndicator(column, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  RowsChanged();
  SetModified(true);
  saveColumns();
}

void TfrmMovra::saveColumns() {
  TRegSettings reg(kGridKey);
  // With no settings file to write to, nothing is stored.
  if (reg.FilePath().isEmpty()) return;
  QHeaderView* h = lvFiles->header();
  QStringList order, widths;
  // Order lists, for each visual position, the logical column shown there; Widths go by logical
  // column. With Caption dragged to the front, Order starts "1,0,2".
  for (int v = 0; v < h->count(); ++v) order << QString::number(h->logicalIndex(v));
  for (int l = 0; l < h->count(); ++l) widths << QString::number(h->sectionSize(l));
  TBigIniFile& ini = reg.Ini();
  ini.WriteString(kGridSection, QStringLiteral("Order"), order.join(u','));
  ini.WriteString(kGridSection, QStringLiteral("Widths"), widths.join(u','));
  ini.WriteInteger(kGridSection, QStringLiteral("SortColumn"), sortColumn_);
  ini.WriteBool(kGridSection, QStringLiteral("SortAscending"), sortAscending_);
  reg.WriteString(kGridSection, QStringLiteral("Columns"), QString::number(h->count()));
}

void TfrmMovra::loadColumns() {
  TRegSettings reg(kGridKey);
  QHeaderView* h = lvFiles->header();
  const int n = h->count();
  // Each width is taken on its own: an entry that is no number or lies outside 0..10000 is
  // skipped, and entries beyond the column count are ignored.
  const QStringList widths = reg.ReadString(kGridSection, QStringLiteral("Widths"), QString()).split(u',', Qt::SkipEmptyParts);
  for (int l = 0; l < widths.size() && l < n; ++l) {
    bool ok = false;
    const int w = widths[l].toInt(&ok);
    if (ok && w >= 0 && w <= 10000) h->resizeSection(l, w);
  }
  const QStringList order = reg.ReadString(kGridSection, QStringLiteral("Order"), QString()).split(u',', Qt::SkipEmptyParts);
  // The stored order is applied only when it names exactly as many columns as there are, each once
  // and in range; any bad entry clears the list and the default order stays.
  if (order.size() == n) {
    std::vector<int> logical;
    for (const QString& s : order) {
      bool ok = false;
      const int l = s.toInt(&ok);
      if (!ok || l < 0 || l >= n || std::find(logical.begin(), logical.end(), l) != logical.end()) {
        logical.clear();
        break;
      }
      logical.push_back(l);
    }
    // The logical column for each visual slot is looked up again after every move, since earlier
    // moves shift the others: "2,0,1" puts column 2 first, then column 0 second.
    for (int v = 0; v < int(logical.size()); ++v) h->moveSection(h->visualIndex(logical[size_t(v)]), v);
  }
  // Only the indicator and the remembered column are restored, so a later click on the same column
  // flips the direction; the rows are not sorted here.
  const int col = reg.ReadInteger(kGridSection, QStringLiteral("SortColumn"), -1);
  if (col >= 0 && col < n) {
    sortColumn_ = col;
    sortAscending_ = reg.ReadBool(kGridSection, QStringLiteral("SortAscending"), true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(col, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

// ---------------------------------------------------------------- closing and drops

void TfrmMovra::closeEvent(QCloseEvent* e) {
  if (compiling_) {  // the compile finishes first
    e->ignore();
    return;
  }
  bool close = false;  // a question or save that failed keeps the window
  // An exception in CloseQuery leaves close false, so the window stays open.
  guarded([&] { close = CloseQuery(); });
  if (!close) {
    e->ignore();
    return;
  }
  // The layout is saved and the project shut down only on the way out; an error there is shown,
  // but the window still closes.
  guarded([&] {
    saveColumns();
    Shutdown();
  });
  e->accept();
}

void TfrmMovra::dragEnterEvent(QDragEnterEvent* e) {
  // Drags that carry URLs are accepted unless a compile runs; a non-local URL is dropped later by
  // DroppedFiles.
  if (!compiling_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Only local file URLs become paths; any other URL in the drop is ignored without a word.
QStringList TfrmMovra::DroppedFiles(const QMimeData& mime) {
  QStringList paths;
  for (const QUrl& u : mime.urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  return paths;
}

void TfrmMovra::dropEvent(QDropEvent* e) {
  if (refuseWhileCompiling()) {
    e->ignore();
    return;
  }
  const QStringList paths = DroppedFiles(*e->mimeData());
  // The drop is accepted before the files are added, so refused files are reported by showRefusals
  // and not by refusing the drop.
  e->acceptProposedAction();
  guarded([&] { dndDrop(paths); });
}

// ---------------------------------------------------------------- project

void TfrmMovra::btnNewClick() {
  if (refuseWhileCompiling()) return;
  // False means the user cancelled the save question or the save failed; the open project stays.
  if (!QuerySaveChanges()) return;
  New();
}

// True tells the caller to stop; the user is told on the status bar, with no box to dismiss.
bool TfrmMovra::refuseWhileCompiling() {
  if (!compiling_) return false;
  sbar->showMessage(QStringLiteral("Please wait until the compile has finished"));
  return true;
}

void TfrmMovra::btnOpenClick() {
  if (refuseWhileCompiling()) return;
  if (!QuerySaveChanges()) return;
  // One file only, with "mqp" as the default suffix.
  const QStringList chosen =
      Dialogs().OpenFiles(this, QStringLiteral("Open"), QString(), kProjectFilter, false, QStringLiteral("mqp"));
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;  // cancelled: the project stays as it is
  QString path = chosen.first();
  // A typed name without an extension that does not exist gets ".mqp": "show" opens "show.mqp",
  // unless a file named "show" exists, which is opened as it is.
  if (ExtractFileExt(path).isEmpty() && !QFileInfo::exists(path)) path += QStringLiteral(".mqp");
  // A file that cannot be opened keeps the project, changes and all.
  LoadProject(path);
}

// Both Saves: a project without a name gets one through Save As.
void TfrmMovra::btnSaveClick() { SaveOrSaveAs(); }

void TfrmMovra::mnuSaveClick() { SaveOrSaveAs(); }

void TfrmMovra::mnuSaveAsClick() { SaveAsAsked(); }

QString TfrmMovra::AskSaveAsPath() {
  return Dialogs().SaveFile(this, QStringLiteral("Save As"), QString(), kProjectFilter, QStringLiteral("mqp"));
}

// close goes through closeEvent, so a running compile and the unsaved-changes question still
// apply.
void TfrmMovra::Exit1Click() { close(); }

// The same steps as Open: the compile check, the save question, then the load.
void TfrmMovra::sysMRUMRUItemClick(const QString& path) {
  if (refuseWhileCompiling()) return;
  if (!QuerySaveChanges()) return;
  LoadProject(path);
}
void TfrmMovra::ClearMRUList1Click() { MRU.Clear(); }
void TfrmMovra::RemoveObsolete1Click() { MRU.RemoveObsolete(); }

// ---------------------------------------------------------------- slide list


void TfrmMovra::FileDropper1Drop(const QString& path) {
  // A single path, reported like any other add through addFiles.
  if (refuseWhileCompiling()) return;
  addFiles({path});
}

void TfrmMovra::btnAddFileClick() {
  if (refuseWhileCompiling()) return;
  // Several files may be chosen; a cancelled dialog gives no paths and addFiles then reports
  // nothing.
  addFiles(Dialogs().OpenFiles(this, QStringLiteral("Add File"), QString(), kAddFileFilter, true));
}

void TfrmMovra::dndDrop(const QStringList& paths) {
  if (refuseWhileCompiling()) return;
  addFiles(paths);
}

// Reasons are collected over all paths and shown once, after the last.
void TfrmMovra::addFiles(const QStringList& paths) {
  for (const QString& p : paths) addFileTold(p);
  showRefusals(this);
}

void TfrmMovra::addFileTold(const QString& path) {
  QString why, warning;
  // A refusal without a reason still gets a line naming the path; a file taken with a warning (a
  // picture too large to be shown) goes to a list of its own.
  if (!AddFile(path, &why, &warning)) {
    refusals_ << (why.isEmpty() ? QStringLiteral("%1 was not added").arg(path) : why);
  } else if (!warning.isEmpty()) {
    addWarnings_ << warning;
  }
}

void TfrmMovra::showRefusals(QWidget* over) {
  // One message for every file that was not added, each with its reason,
  // then one for the files taken that no show will display. The boxes
  // belong to the window the add came from, so they are never behind it.
  QWidget* parent = over ? over : this;
  // Both lists are emptied before any box is shown, so files handed on while a modal box runs the
  // event loop start a new batch instead of being reported twice.
  const QStringList refused = std::exchange(refusals_, {});
  const QStringList warned = std::exchange(addWarnings_, {});
  // A single refusal is shown as it stands; several are listed under a count, as "3 files were not
  // added:".
  if (refused.size() == 1)
    ShowErrorBox(refused.first(), parent);
  else if (!refused.isEmpty())
    ShowErrorBox(ListMessage(QStringLiteral("%1 files were not added:").arg(refused.size()), refused), parent);
  if (!warned.isEmpty())
    ShowMessage(ListMessage(QStringLiteral("These pictures were added, but they are too large to be shown:"), warned),
                parent);
}

void TfrmMovra::lvFilesDblClick() {
  // A negative row means nothing is selected.
  const int row = SelectedRow();
  if (row < 0) return;
  const QString name = Slides.Row(row).FileName;
  const QString path = SlidePath(name);
  // A name that gives no path in the working folder opens nothing.
  if (path.isEmpty()) return;
  // OpenKindFor picks the tool by the file's name; only the image viewer marks the project
  // modified afterwards.
  switch (OpenKindFor(name)) {
    case TOpenKind::ScriptEditor:
      if (ShowScriptEditor) ShowScriptEditor(path);
      break;
    case TOpenKind::ImageViewer:
      if (ShowImageViewer) {
        ShowImageViewer(path);
        SetModified(true);
      }
      break;
    case TOpenKind::ImageLibrary:
      if (ShowImageLibrary) ShowImageLibrary(path);
      break;
    case TOpenKind::Shell:
      ShellOpen(path);
      break;
  }
}

void TfrmMovra::btnRemoveFileClick() { DeleteSelected(); }

void TfrmMovra::Rename1Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The field starts with the current name; Cancel leaves the row alone, and a failed rename
  // without a reason shows no box.
  QString answer = Slides.Row(row).FileName;
  if (!Dialogs().InputQuery(this, QStringLiteral("Movra Quindle"), QStringLiteral("Rename"), answer)) return;
  QString why;
  if (!RenameSlide(row, answer, &why) && !why.isEmpty()) ShowErrorBox(why, this);
}

void TfrmMovra::SelectAll1Click() {
  Slides.SelectAll();
  pushSelection();
}
void TfrmMovra::SelectNone1Click() {
  Slides.SelectNone();
  pushSelection();
}
void TfrmMovra::InvertSelection1Click() {
  Slides.InvertSelection();
  pushSelection();
}

void TfrmMovra::RemoveSelected(const QString& caption) { RemoveFieldOfSelected(caption); }

// The caption is reduced to the field name, "&Caption" becoming "caption"; ChangeCommandFor
// decides whether it names a field that can be changed, and the project is marked modified even
// when nothing was.
void TfrmMovra::ChangeSelected(const QString& caption) {
  QString c = caption;
  c.remove(u'&');
  c = LowerAscii(c);
  if (ChangeCommandFor(c) && AskChangeValue) {
    if (const std::optional<QString> value = AskChangeValue(c)) SetFieldOfSelected(c, *value);
  }
  SetModified(true);
}

void TfrmMovra::RemoveSelectedActions1Click() {
  // sender is the item that fired; its data holds the caption act stored, without the object
  // name's suffix.
  if (auto* a = qobject_cast<QAction*>(sender())) RemoveSelected(a->data().toString());
}

void TfrmMovra::Captions1Click() {
  if (auto* a = qobject_cast<QAction*>(sender())) ChangeSelected(a->data().toString());
}

void TfrmMovra::btnCheckFilesClick() {
  // The status bar shows StatusText only when CheckFiles returns true.
  if (CheckFiles()) sbar->showMessage(StatusText);
}

void TfrmMovra::Properties1Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (ShowSlideProperties) ShowSlideProperties(row);
  // Marked modified whether or not the dialog changed the row.
  SetModified(true);
}

void TfrmMovra::Regions1Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  // Regions are kept with the saved project, so an unsaved project has none.
  if (ProjectFileName.isEmpty()) {
    ShowMessage(QStringLiteral("Please save project first"), this);
    return;
  }
  const QString name = Slides.Row(row).FileName;
  if (name.isEmpty()) return;  // a row whose file is missing names no picture and no section
  // Kinds listed in kNoRegionExtensions take no regions; the command does nothing for them.
  if (ExtensionListed(name, QString::fromLatin1(kNoRegionExtensions))) return;
  if (options::SlideSection(name).isEmpty()) {
    // Its regions would replace a section the show needs.
    ShowErrorBox(QStringLiteral("%1 cannot have regions: the show options use that name for a section of their own. "
                                "Rename the slide first.")
                     .arg(name),
                 this);
    return;
  }
  // OK wrote the regions into the working folder's "project.ini": only a
  // save puts them into the project file.
  if (ShowRegionEditor && ShowRegionEditor(row)) SetModified(true);
}

// ---------------------------------------------------------------- windows of their own

void TfrmMovra::btnAddDirClick() {
  // A running compile refuses here and again for each file the window hands on.
  if (refuseWhileCompiling()) return;
  // Modeless; it lives until the program ends (Cancel only hides it).
  // The window hands its files one by one: what was refused is told once,
  // after the last of them.
  auto* w = TfrmAddDirectory::ShowNew(nullptr, this);
  // window turns null if the Add Directory window is deleted, so the deferred report falls back to
  // the main window.
  QPointer<TfrmAddDirectory> window(w);
  w->SetAddFile([this, window](const QString& path) {
    if (refuseWhileCompiling()) return;
    // The first file of a batch, with both lists empty, schedules one report for after the current
    // events; later files only add to the lists. A folder of five files with two refused gives one
    // box naming both.
    if (refusals_.isEmpty() && addWarnings_.isEmpty())
      QTimer::singleShot(0, this, [this, window] { showRefusals(window && window->isVisible() ? static_cast<QWidget*>(window.data()) : this); });
    addFileTold(path);
  });
}
void TfrmMovra::b() {
  // The properties are kept beside the project file, so an unsaved project cannot edit them.
  if (ProjectFileName.isEmpty()) {
    ShowMessage(QStringLiteral("Please save file first"), this);
    return;
  }
  if (!RequireScratch(QStringLiteral("The show properties cannot be edited"))) return;
  // The dialog starts from the project's current compile settings.
  TfrmShowProperties dlg(WorkingDir,
                         {CompressionChoice, OptimizeFiles, CompileAsCDFrontEnd, CompileAsScreenSaver, CompileAsFlash},
                         this);
  dlg.exec();
  // Loading already copies the stored Compile As flags, so they are taken even after Cancel.
  const TCompileSettings& cs = dlg.CompileSettings();
  CompressionChoice = cs.CompressionChoice;
  OptimizeFiles = cs.OptimizeFiles;
  CompileAsCDFrontEnd = cs.CompileAsCDFrontEnd;
  CompileAsScreenSaver = cs.CompileAsScreenSaver;
  CompileAsFlash = cs.CompileAsFlash;
  // Marked modified whatever the dialog's answer.
  SetModified(true);
}
void TfrmMovra::btnCompileHTMLClick() {
  if (!RequireScratch(QStringLiteral("The show cannot be exported"))) return;
  try {
    TWizardProject project;
    project.WorkingDir = WorkingDir;
    project.ProjectFileName = ProjectFileName;
    // The wizard receives each row's file name and caption only, in row order.
    for (const TSlideRec& r : Rows()) project.Slides.push_back({r.FileName, r.Fields[sfCaption]});
    TfrmWzExportToHTML dlg(project, this);
    dlg.exec();
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromStdString(e.what()), this);
  }
  // Marked modified after the wizard, whether it exported or not and even after an error.
  SetModified(true);
}
void TfrmMovra::QSAEditor1Click() {
  TfrmQSAEditor dlg(this);
  dlg.exec();
}

void TfrmMovra::ImageLibraryEditor1Click() {
  TfrmImageLibrary dlg(this);
  dlg.exec();
}
void TfrmMovra::CreateThumbnails1Click() {
  TfrmThumbs dlg(this, this);
  dlg.exec();
}
void TfrmMovra::ShowTips1Click() { ShowTips(this); }

// Tips open at start only when no argument or an empty first one was given and the user has not
// turned them off.
bool TfrmMovra::TipsOpenAtStart(const QStringList& args) {
  // A start that opens a project goes straight to it.
  return (args.isEmpty() || args.first().isEmpty()) && !TipsTurnedOff();
}

void TfrmMovra::ShowStartTips(const QStringList& args, const QString& programDir) {
  if (TipsOpenAtStart(args)) ShowTipsAtStart(this, programDir);
}
void TfrmMovra::btnAboutClick() { ShowAbout(this); }
namespace {
// The busy cursor for the length of a command.
struct BusyCursor {
  // Pushes the wait cursor; the destructor pops it on every way out of the command, an exception
  // included, and copying is barred so each push is matched by one pop.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Indexes outside the rows are skipped; the names follow the order of which.
QStringList RowFileNames(const std::vector<TSlideRec>& rows, const std::vector<int>& which) {
  QStringList names;
  for (int i : which)
    if (i >= 0 && size_t(i) < rows.size()) names << rows[size_t(i)].FileName;
  return names;
}
}  // namespace

// Archive problems go to the compile log, when there is one.
static TPackageErrorFn PackageErrorToLog(TfrmMovra* form) {
  // Until a progress window exists (runCompile makes the first), the message is not logged and
  // only the caller's own list keeps it.
  return [form](int32_t, const QString& text) {
    if (!form->frmProgress) return;
    form->frmProgress->Log(QStringLiteral("Error archiving Files"));
    form->frmProgress->Log(text);
  };
}

// The question shown when a target file already exists; noDoes tells what answering No does
// instead.
TReplaceAnswer TfrmMovra::askReplace(const QString& existing, const QString& replacement, const QString& noDoes) {
  return AskReplace(this, existing, replacement, noDoes);
}

void TfrmMovra::ImportImagePackage1Click() {
  if (refuseWhileCompiling()) return;
  // A folder is asked for only when a package was chosen; an empty folder skips the import.
  const QStringList chosen = Dialogs().OpenFiles(this, QStringLiteral("Open"), QString(),
                                                 QStringLiteral("Image Package (*.qlx)"), false);
  QString folder;
  if (!chosen.isEmpty() && !chosen.first().isEmpty())
    folder = Dialogs().BrowseFolder(this, QStringLiteral("Select Folder"), QStringLiteral("/"));
  QStringList problems;
  QStringList notes;  // what became of the files the folder held, and what Cancel left out
  bool cancelled = false;
  if (!folder.isEmpty()) {
    BusyCursor busy;
    const TPackageErrorFn toLog = PackageErrorToLog(this);
    const TPackageImport r = ImportImagePackage(
        chosen.first(), folder,
        [&](const QString& p) {
          // Kinds the add routine does not take are left in the folder on purpose.
          QString why, warning;
          // A kind the add routine does not take stays in the folder without a word; only the
          // refusal of an addable kind counts as a problem.
          if (!AddFile(p, &why, &warning) && ExtensionListed(p, QString::fromLatin1(kAddableExtensions)))
            problems << why;
          if (!warning.isEmpty()) notes << warning;
        },
        [&](int32_t code, const QString& text) {
          // Every archive message is both listed for the box and logged.
          problems << text;
          toLog(code, text);
        },
        [this](const QString& existing) {
          return askReplace(existing, QStringLiteral("the file of the image package"),
                            QStringLiteral("restores the package's file"));
        });
    // Entries the archive kept out of the folder for their names.
    for (const QString& name : r.refused) problems << QStringLiteral("%1: would lie outside the folder").arg(name);
    problems << r.notRestored;
    // A failed restore that was not cancelled and left no message still gets one line, so the box
    // is never empty.
    if (!r.restored && !r.cancelled && problems.isEmpty()) problems << QStringLiteral("Cannot read archive");
    // kept and replaced tell what became of files the folder already held.
    notes << r.kept << r.replaced;
    for (const QString& file : r.unlisted)
      notes << QStringLiteral("%1: restored but not added: the package's file list does not name it").arg(file);
    for (const QString& name : r.skipped) notes << QStringLiteral("%1: not restored (the import was cancelled)").arg(name);
    cancelled = r.cancelled;
    if (frmProgress)
      for (const QString& n : notes) frmProgress->Log(n);
  }
  SetModified(true);
  // Any problem gives a single error box listing problems and then notes; the status bar is
  // cleared so no earlier message reads as success.
  if (!problems.isEmpty()) {
    sbar->clearMessage();
    ShowErrorBox(ListMessage(QStringLiteral("The image package %1 was not imported completely:").arg(chosen.first()),
                          problems + notes),
                 this);
    return;
  }
  sbar->showMessage(cancelled ? QStringLiteral("Import Cancelled") : QStringLiteral("Import Complete"));
  if (!notes.isEmpty())
    ShowMessage(ListMessage(QStringLiteral("The image package %1 was imported into %2:").arg(chosen.first(), folder), notes),
                this);
}

void TfrmMovra::PallotCreskSlideShow1Click() {
  if (refuseWhileCompiling()) return;
  // Asked before the file dialog: the imported show replaces the open project.
  if (!QuerySaveChanges()) return;  // the imported show replaces the open project
  BusyCursor busy;
  const QStringList chosen = Dialogs().OpenFiles(this, QStringLiteral("Open"), QString(),
                                                 QStringLiteral("Pallot Cresk Slide Show Files (*.qmvzt)"), false);
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  // A new container beside the source; an existing project keeps its file.
  // A show on read-only media (a CD) has no room beside it: the user picks
  // the place.
  QString project = ForeignProjectFileName(chosen.first());
  // ForeignProjectFileName gives a name no existing file has; the folder check runs only when a
  // name came back.
  QString cannot;
  if (!project.isEmpty() && !FolderTakesNewFiles(ExtractFilePath(project), &cannot)) {
    ShowMessage(QStringLiteral("The project of %1 cannot be saved beside it (%2). Choose where to save it.")
                    .arg(chosen.first(), cannot),
                this);
    project = Dialogs().SaveFile(this, QStringLiteral("Save As"), QString(), kProjectFilter, QStringLiteral("mqp"));
    if (project.isEmpty()) return;
    // A chosen name is made absolute and gets ".mqp" when it has no extension.
    project = AbsoluteFilePath(project);
    if (ExtractFileExt(project).isEmpty()) project += QStringLiteral(".mqp");
  }
  QString error;
  QStringList refused, tooLarge;
  // Fails, with nothing loaded, when the target exists or cannot be written; the reason is shown
  // as given.
  if (!BuildForeignProject(chosen.first(), project, &error, &refused, &tooLarge)) {
    ShowErrorBox(error, this);
    return;
  }
  // The new project is loaded first; the refused and too-large lists are shown over it afterwards.
  LoadProject(project);
  if (!refused.isEmpty())
    ShowMessage(ListMessage(QStringLiteral("These files of %1 were not imported:").arg(chosen.first()), refused), this);
  if (!tooLarge.isEmpty())
    ShowMessage(ListMessage(QStringLiteral("These pictures were imported, but they are too large to be shown:"), tooLarge),
                this);
}

void TfrmMovra::ExportImagePackage1Click() {
  QString target = Dialogs().SaveFile(this, QStringLiteral("Save As"), QString(),
                                      QStringLiteral("Image Archive Files (*.qlx)"), QStringLiteral("qlx"));
  if (!target.isEmpty()) {
    // A typed name without an extension gets ".qlx".
    if (ExtractFileExt(target).isEmpty()) target += QStringLiteral(".qlx");
    BusyCursor busy;
    QStringList names;
    // Every row's name; PackageFileList drops kinds a package does not take and names that are not
    // bare file names.
    for (const TSlideRec& r : Rows()) names << r.FileName;
    QStringList problems;
    QStringList leftOut;
    const TPackageErrorFn toLog = PackageErrorToLog(this);
    const bool ok = ExportImagePackage(
        PackageFileList(WorkingDir, names), target,
        [&](int32_t code, const QString& text) {
          // The same text reported twice is listed once.
          if (!problems.contains(text)) problems << text;
          toLog(code, text);
        },
        [&](const QString& line) {
          leftOut << line;
          if (frmProgress) frmProgress->Log(line);
        });
    // A failed export shows its problems, or a general line when none was reported, followed by
    // the files left out.
    if (!ok) {
      if (problems.isEmpty()) problems << QStringLiteral("Unable to create archive file");
      problems << leftOut;
      sbar->clearMessage();
      ShowErrorBox(ListMessage(QStringLiteral("The image package %1 could not be written:").arg(target), problems), this);
      return;
    }
    // The package exists but lacks the files listed; the status bar is cleared rather than saying
    // the export is complete.
    if (!leftOut.isEmpty()) {
      sbar->clearMessage();  // not complete
      ShowMessage(
          ListMessage(QStringLiteral("The image package %1 was written without these files:").arg(target), leftOut),
          this);
      return;
    }
  }
  sbar->showMessage(QStringLiteral("Export Complete"));
}

void TfrmMovra::exportImages(const std::vector<int>& rows) {
  const QString folder = Dialogs().BrowseFolder(this, QStringLiteral("Select Folder"), QStringLiteral("/"));
  TImageExport r;
  if (!folder.isEmpty()) {
    BusyCursor busy;
    // Rows are turned into names by index; a cancelled folder choice leaves r empty, with nothing
    // copied.
    r = ExportImages(WorkingDir, RowFileNames(Rows(), rows), folder, [this](const QString& existing) {
      return askReplace(existing, QStringLiteral("the slide's file"), QStringLiteral("copies the slide's file"));
    });
  }
  // What became of the files the folder held, and what Cancel left out.
  QStringList notes = r.kept + r.replaced;
  // Notes come from what became of files the folder held and the names Cancel left out.
  for (const QString& name : r.skipped) notes << QStringLiteral("%1: not copied (the export was cancelled)").arg(name);
  // Any failure gives one error box listing failures and then notes.
  if (!r.failures.isEmpty()) {
    ShowErrorBox(ListMessage(QStringLiteral("These files could not be exported to %1:").arg(folder), r.failures + notes),
                 this);
    return;
  }
  const QString done = r.cancelled ? QStringLiteral("Export Cancelled") : QStringLiteral("Export Complete");
  // Without notes a plain Complete or Cancelled message; with them the message heads the list.
  ShowMessage(notes.isEmpty() ? done : ListMessage(QStringLiteral("%1. In %2:").arg(done, folder), notes), this);
}

void TfrmMovra::SelectedImages1Click() { exportImages(SelectedRows()); }

void TfrmMovra::AllImages1Click() {
  // Every row index from 0 to the last, in order.
  std::vector<int> all(Rows().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  exportImages(all);
}

void TfrmMovra::Compile1Click() {
  // A plain compile turns off all three output choices before compiling.
  CompileAsScreenSaver = false;
  CompileAsCDFrontEnd = false;
  CompileAsFlash = false;  // a standalone compile never writes a screen saver on the standalone stub
  CompileProject();
}

void TfrmMovra::CompileAsCDFrontEnd1Click() {
  // The Flash choice is left as it was.
  CompileAsCDFrontEnd = true;
  CompileAsScreenSaver = false;
  CompileProject();
}

void TfrmMovra::CompileAsScreeSaver1Click() {
  CompileAsCDFrontEnd = false;
  CompileAsScreenSaver = true;
  CompileProject();
}

void TfrmMovra::btnCompileClick() {
  // As the Compile As items: the Flash choice of an old project would build a
  // screen saver on the standalone stub, which Test then never finds.
  if (!compiling_) CompileAsFlash = false;
  // The struct's destructor restores the cursor on every way out of CompileProject, an exception
  // included.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  CompileProject();
}

void TfrmMovra::btnTestClick() {
  // Without a project file there is no output name to run.
  if (ProjectFileName.isEmpty()) return;
  QString file;
  // Chosen in this order: a screen saver is the project path with ".scr", a CD front end is the
  // last compile's output, anything else the project path with ".exe", as "/home/a/show.mqp"
  // giving "/home/a/show.exe".
  if (CompileAsScreenSaver) file = ChangeFileExt(ProjectFileName, QStringLiteral(".scr"));
  else if (CompileAsCDFrontEnd) file = LastOutputFile;
  else file = ChangeFileExt(ProjectFileName, QStringLiteral(".exe"));
  QString why;
  // A file that is not there runs nothing and shows nothing; a failed launch shows the system's
  // reason.
  if (!file.isEmpty() && QFileInfo::exists(file) && !ShellOpen(file, {}, &why))
    ShowErrorBox(QStringLiteral("Cannot run %1: %2").arg(file, why), this);
}

qint64 TfrmMovra::FileSizeOf(const QString& path) { return TShowCompiler::FileSizeOf(path); }

void TfrmMovra::CompileProject() { runCompile(CompileAsCDFrontEnd); }

void TfrmMovra::CompileCDFrontEnd() { runCompile(true); }

void TfrmMovra::runCompile(bool cdFrontEnd) {
  // A second compile cannot start while the first lets events run.
  if (compiling_) return;
  if (ProjectFileName.isEmpty()) {
    ShowMessage(QStringLiteral("Please save file first"), this);
    return;
  }
  if (!RequireScratch(QStringLiteral("The project cannot be compiled"))) return;
  // One progress window, made on the first compile and reused; its status lines go to the status
  // bar.
  if (!frmProgress) {
    frmProgress = new TfrmProgress(this);
    frmProgress->OnStatus = [this](const QString& t) { sbar->showMessage(t); };
  }
  // A snapshot of the project, its rows copied, handed to the compiler.
  CompileState st;
  st.ProjectFileName = ProjectFileName;
  st.WorkingDir = WorkingDir;
  st.SessionDir = SessionDir;
  // ProgramDir is taken from the previous PlayerStubFile before that path is reassigned below, so
  // the stub is sought in the folder of the one used before.
  st.ProgramDir = ExtractFilePath(PlayerStubFile);
  st.Rows = Rows();
  st.CompileAsScreenSaver = CompileAsScreenSaver;
  st.CompileAsCDFrontEnd = cdFrontEnd;
  st.CompileAsFlash = CompileAsFlash;
  st.CompressionChoice = CompressionChoice;
  st.OptimizeFiles = OptimizeFiles;
  // The compile's scratch archive lies in the session folder.
  ScratchArchiveFile = SessionDir + QStringLiteral("temp.cab");
  // A screen saver uses "dozeshow.bin", any other compile "stub.bin", both from ProgramDir.
  PlayerStubFile = st.ProgramDir + (CompileAsScreenSaver ? QStringLiteral("dozeshow.bin") : QStringLiteral("stub.bin"));

  // Keep the project still while the compile lets events run: the menus, tool
  // bars and list, the window's own shortcuts (the hidden import item) and
  // the open Add Directory windows; every way to a project load or a new
  // file also asks refuseWhileCompiling.
  compiling_ = true;
  QList<QWidget*> locked;
  // Only controls enabled now are locked, so one already disabled stays disabled after the
  // compile.
  for (QWidget* w : QList<QWidget*>{menuBar(), tbProject, tbFiles, lvFiles})
    if (w->isEnabled()) locked << w;
  for (TfrmAddDirectory* w : findChildren<TfrmAddDirectory*>())
    if (w->isEnabled()) locked << w;
  QList<QAction*> lockedActions;
  for (QAction* a : actions())
    if (a->isEnabled()) lockedActions << a;
  for (QWidget* w : locked) w->setEnabled(false);
  for (QAction* a : lockedActions) a->setEnabled(false);
  // On every way out of runCompile, the destructor re-enables the locked controls that still exist
  // (QPointer skips deleted ones) and clears compiling_.
  struct Unlock {
    TfrmMovra* f;
    QList<QPointer<QWidget>> ws;
    QList<QPointer<QAction>> as;
    ~Unlock() {
      for (const QPointer<QWidget>& w : ws)
        if (w) w->setEnabled(true);
      for (const QPointer<QAction>& a : as)
        if (a) a->setEnabled(true);
      f->compiling_ = false;
    }
  } unlock{this, {locked.begin(), locked.end()}, {lockedActions.begin(), lockedActions.end()}};

  TShowCompiler compiler(st, *frmProgress, ShowArchiveBackup());
  const CompileResult r = cdFrontEnd ? compiler.CompileCDFrontEnd() : compiler.CompileProject();
  // The compile may change the compression choice in the snapshot; it is copied back to the
  // project.
  CompressionChoice = st.CompressionChoice;
  // A compile that names no output keeps the earlier LastOutputFile.
  if (!r.lastOutputFile.isEmpty()) LastOutputFile = r.lastOutputFile;
}

// ---------------------------------------------------------------- help

void TfrmMovra::Contents1Click() { ShowHelp(ProgramHelpFile(), QString()); }
// Both items jump to the dialogs' topic; each has a page of its own in the manual.
void TfrmMovra::KeyboardShortcuts1Click() {
  ShowHelp(ProgramHelpFile(), QStringLiteral("IDH_1910"), QStringLiteral("KeyboardShortcuts"));
}
void TfrmMovra::CreatingSlideshows1Click() {
  ShowHelp(ProgramHelpFile(), QStringLiteral("IDH_1910"), QStringLiteral("CreatingSlideshows"));
}

}  // namespace mq
