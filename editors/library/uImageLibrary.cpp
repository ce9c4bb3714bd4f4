#include "editors/library/uImageLibrary.h"

#include "editors/library/ImageLibrary.h"
#include "archive/RestoreReport.h"
#include "platform/GridLines.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/FolderTargets.h"
#include "platform/GradProgress.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

namespace mq {

namespace {

const char* const kFilter = "Image Library Files (*.qlx)";

// The path a row of the Create list stands for; the row shows it with its
// control characters made visible.
constexpr int kPathRole = Qt::UserRole;

// The small icon for a file name, found by its name and extension only.
// One icon for each kind of file, shared by every row of that kind: an icon
// made for each row holds pixmaps of its own, which for a library of many
// thousand entries costs far more than the entries. Made and used on the
// widgets' thread only; kept for the program's life (never destroyed after
// the application object).
QIcon SmallIconFor(const QString& name) {
  static QMimeDatabase db;
  static auto* const icons = new QHash<QString, QIcon>;
  const QMimeType t = db.mimeTypeForFile(BareName(name), QMimeDatabase::MatchExtension);
  const QString kind = t.isValid() ? t.name() : QString();
  const auto held = icons->constFind(kind);
  if (held != icons->constEnd()) return *held;
  const QIcon generic = QFileIconProvider().icon(QFileIconProvider::File);
  const QIcon made =
      t.isValid() ? QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName(), generic)) : generic;
  icons->insert(kind, made);
  return made;
}

// Headers sort on click (with arrows); rows stay in list order until then.
// A row of the View page: Date sorts by the date it shows and Bytes as a
// number (held as each cell's sort key), the name as text.
constexpr int kSortKeyRole = Qt::UserRole + 1;
struct TLibraryItem : QTreeWidgetItem {
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant a = data(col, kSortKeyRole), b = other.data(col, kSortKeyRole);
    if (a.isValid() && b.isValid()) return QVariant::compare(a, b) == QPartialOrdering::Less;
    if (a.isValid() != b.isValid()) return !a.isValid();  // rows without a value first
    return QTreeWidgetItem::operator<(other);
  }
};

void SortOnHeaderClick(QTreeWidget* lv) {
  QHeaderView* h = lv->header();
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(false);
  QObject::connect(h, &QHeaderView::sectionClicked, lv, [lv, h](int col) {
    Qt::SortOrder order = Qt::AscendingOrder;
    if (h->isSortIndicatorShown() && h->sortIndicatorSection() == col && h->sortIndicatorOrder() == Qt::AscendingOrder)
      order = Qt::DescendingOrder;
    h->setSortIndicatorShown(true);
    h->setSortIndicator(col, order);
    lv->sortItems(col, order);
  });
}

QToolButton* FlatButton(QToolBar* bar, const QString& name, const QString& text, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

}  // namespace

TfrmImageLibrary::TfrmImageLibrary(QWidget* owner, bool helpButton) : QDialog(owner) {
  setObjectName(QStringLiteral("frmImageLibrary"));
  setWindowTitle(QStringLiteral("Image Library"));
  setAcceptDrops(true);  // JvDragDrop1: the whole window takes dropped files
  resize(600, 420);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar1"));
  btnNew = FlatButton(ToolBar, QStringLiteral("btnNew"), QStringLiteral("New"), QStringLiteral("New image library"));
  btnOpen =
      FlatButton(ToolBar, QStringLiteral("btnOpen"), QStringLiteral("Open"), QStringLiteral("Open image library"));
  btnSave =
      FlatButton(ToolBar, QStringLiteral("btnSave"), QStringLiteral("Save"), QStringLiteral("Save image library"));
  ToolBar->addSeparator();
  btnExtract = FlatButton(ToolBar, QStringLiteral("btnExtract"), QStringLiteral("Extract"),
                          QStringLiteral("Extract image library"));
  if (helpButton) {
    ToolBar->addSeparator();
    RxSpeedButton1 = FlatButton(ToolBar, QStringLiteral("RxSpeedButton1"), QStringLiteral("Help"),
                                QStringLiteral("Help"));
  }
  lay->addWidget(ToolBar);

  nbPageControl = new QStackedWidget(this);
  nbPageControl->setObjectName(QStringLiteral("nbPageControl"));
  pageView = new QWidget(nbPageControl);
  pageView->setObjectName(QStringLiteral("View"));
  pageCreate = new QWidget(nbPageControl);
  pageCreate->setObjectName(QStringLiteral("Create"));
  nbPageControl->addWidget(pageView);
  nbPageControl->addWidget(pageCreate);
  lay->addWidget(nbPageControl, 1);

  lvFiles = new QTreeWidget(pageView);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Date"), QStringLiteral("Bytes")});
  lvFiles->setColumnWidth(0, 250);
  lvFiles->setColumnWidth(1, 150);
  lvFiles->setColumnWidth(2, 150);
  lvFiles->setRootIsDecorated(false);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  ShowGridLines(lvFiles);
  lvFiles->setAcceptDrops(false);
  SortOnHeaderClick(lvFiles);
  auto* vl = new QVBoxLayout(pageView);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->addWidget(lvFiles);

  lvCreate = new QTreeWidget(pageCreate);
  lvCreate->setObjectName(QStringLiteral("lvCreate"));
  lvCreate->setHeaderLabels({QStringLiteral("Filename")});
  lvCreate->setColumnWidth(0, 350);
  lvCreate->setRootIsDecorated(false);
  lvCreate->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCreate->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvCreate->setAcceptDrops(false);
  SortOnHeaderClick(lvCreate);
  auto* cl = new QVBoxLayout(pageCreate);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(lvCreate);

  popCreate = new QMenu(this);
  popCreate->setObjectName(QStringLiteral("popCreate"));
  DeleteItem1 = popCreate->addAction(QStringLiteral("&Delete Item/s"));
  DeleteItem1->setObjectName(QStringLiteral("DeleteItem1"));
  popCreate->addSeparator();
  Clear1 = popCreate->addAction(QStringLiteral("&Clear"));
  Clear1->setObjectName(QStringLiteral("Clear1"));
  lvCreate->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvCreate, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popCreate->popup(lvCreate->viewport()->mapToGlobal(p)); });

  pbar = new TGradProgress(this);
  pbar->setObjectName(QStringLiteral("pbar"));
  pbar->SetStartColor(0xFF8080);  // RGB 128, 128, 255
  pbar->SetEndColor(clNavy);
  pbar->SetMaxValue(100);
  pbar->SetShowPercent(true);
  pbar->setFixedHeight(18);
  lay->addWidget(pbar);

  ConfigureLibraryArchive(buf);
  buf.OnProgress = [this](TBackupFile&, const QString&, TPercentage pct, bool&) { bufProgress(pct); };
  buf.ProcessMessages = [] { QCoreApplication::processEvents(); };

  connect(btnNew, &QToolButton::clicked, this, [this] { guarded(&TfrmImageLibrary::btnNewClick); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { guarded(&TfrmImageLibrary::btnOpenClick); });
  connect(btnSave, &QToolButton::clicked, this, [this] { guarded(&TfrmImageLibrary::btnSaveClick); });
  connect(btnExtract, &QToolButton::clicked, this, [this] { guarded(&TfrmImageLibrary::btnExtractClick); });
  if (RxSpeedButton1)
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] { guarded(&TfrmImageLibrary::RxSpeedButton1Click); });
  connect(DeleteItem1, &QAction::triggered, this, [this] { guarded(&TfrmImageLibrary::DeleteItem1Click); });
  connect(Clear1, &QAction::triggered, this, [this] { guarded(&TfrmImageLibrary::Clear1Click); });

  showPage(pageView);
}

TfrmImageLibrary::~TfrmImageLibrary() = default;

void TfrmImageLibrary::guarded(void (TfrmImageLibrary::*handler)()) {
  // Archive work lets window messages run; a second command meanwhile waits
  // its turn by being ignored.
  if (busy_) return;
  busy_ = true;
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    ShowErrorBox(VisibleControls(QString::fromLocal8Bit(e.what())), this);
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unexpected failure"), this);
  }
  busy_ = false;
}

void TfrmImageLibrary::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmImageLibrary::closeEvent(QCloseEvent* e) {
  // While a save or an extract runs the window closes as it always did.
  if (!busy_ && createModified_ && lvCreate->topLevelItemCount() > 0) {
    switch (MessageDlg(QStringLiteral("The file list has changed do you wish to save first?"), MsgType::Confirmation,
                       mbYesNoCancel, this)) {
      case MsgResult::Yes:
        // A cancelled or failed save keeps the window and its list.
        guarded(&TfrmImageLibrary::btnSaveClick);
        if (createModified_) {
          e->ignore();
          return;
        }
        break;
      case MsgResult::No:
        break;
      default:
        e->ignore();
        return;
    }
  }
  QDialog::closeEvent(e);
}

void TfrmImageLibrary::showPage(QWidget* page) { nbPageControl->setCurrentWidget(page); }

QString TfrmImageLibrary::ActivePage() const { return nbPageControl->currentWidget()->objectName(); }

QStringList TfrmImageLibrary::CreateListPaths() const {
  QStringList out;
  for (int i = 0; i < lvCreate->topLevelItemCount(); ++i)
    out << lvCreate->topLevelItem(i)->data(0, kPathRole).toString();
  return out;
}

void TfrmImageLibrary::LoadImageLibrary(const QString& path) {
  LibraryFileName = path;
  showPage(pageView);
  lvFiles->setUpdatesEnabled(false);
  lvFiles->clear();
  QStringList ids;
  QString title;
  buf.ReadArchiveInfo(path, &ids, title);
  for (const TLibraryRow& r : ParseFileIDList(ids)) {
    auto* it = new TLibraryItem(lvFiles);
    it->setText(0, VisibleControls(r.Filename));
    it->setIcon(0, SmallIconFor(r.Filename));
    if (r.Converted) {
      it->setText(1, r.Date);
      it->setText(2, r.Bytes);
      it->setData(1, kSortKeyRole, r.When);
      bool number = false;
      const qlonglong bytes = r.Bytes.trimmed().toLongLong(&number);
      if (number) it->setData(2, kSortKeyRole, bytes);
    }
  }
  lvFiles->setUpdatesEnabled(true);
  if (ids.isEmpty()) ShowMessage(QStringLiteral("No extended file information in this Library"), this);
}

void TfrmImageLibrary::FormCreate(const QStringList& arguments) {
  if (!arguments.isEmpty()) LoadImageLibrary(ExistingFilePathCI(arguments.first()));
}

void TfrmImageLibrary::btnNewClick() {
  showPage(pageCreate);
  LibraryFileName.clear();
  ShowMessage(SingleLineBreaks(QStringLiteral("Please drag and drop files below to add them to your library") +
                               QStringLiteral("\n\r") + QStringLiteral("and then press the save button to create")),
              this);
}

void TfrmImageLibrary::JvDragDrop1Drop(const QStringList& paths) {
  // A library holds one file of each name (extraction writes bare names):
  // a second file of a name already listed is refused, and said so.
  const TLibraryDrop drop = SortLibraryDrop(CreateListPaths(), paths);
  for (const QString& p : drop.accepted) {
    auto* it = new QTreeWidgetItem(lvCreate);
    it->setText(0, VisibleControls(p));
    it->setData(0, kPathRole, p);
    it->setIcon(0, SmallIconFor(p));
  }
  if (!drop.accepted.isEmpty()) createModified_ = true;
  if (!drop.refused.isEmpty()) ShowMessage(RefusedDropMessage(drop.refused), this);
  if (!drop.notFiles.isEmpty()) ShowMessage(NotFilesDropMessage(drop.notFiles), this);
}

void TfrmImageLibrary::btnSaveClick() {
  // The dialog adds ".qlx" to a bare name before it asks about replacing a file.
  const QString chosen = Dialogs().SaveFile(this, QStringLiteral("Save Image Library"), QString(),
                                            QString::fromLatin1(kFilter), QStringLiteral("qlx"));
  if (chosen.isEmpty()) return;
  const QStringList list = LibraryBackupList(CreateListPaths());
  LibraryFileName = chosen;
  // Whatever fails the save (a file the archive leaves out, one that cannot
  // be read, the library's own file) is told in one message with it.
  QString told;
  buf.OnError = [&told](TBackupFile& b, int32_t, const QString& text) {
    if (!told.isEmpty()) return;
    told = text;
    const QString reason = b.SystemReason();
    if (!reason.isEmpty() && !text.contains(reason)) told += u'\n' + reason;
  };
  const bool created = CreateLibraryFile(buf, list, LibraryFileName);
  buf.OnError = nullptr;
  if (created) {
    createModified_ = false;
    LoadImageLibrary(LibraryFileName);
  } else {
    QString text = QStringLiteral("Unable to create image library");
    if (!told.isEmpty()) text += u'\n' + told;  // its lines show their control characters
    ShowMessage(text, this);
  }
}

void TfrmImageLibrary::btnOpenClick() {
  const QStringList chosen =
      Dialogs().OpenFiles(this, QStringLiteral("Open Image Library"), QString(), QString::fromLatin1(kFilter), false);
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  LoadImageLibrary(chosen.first());
}

void TfrmImageLibrary::btnExtractClick() {
  if (LibraryFileName.isEmpty()) {
    ShowMessage(QStringLiteral("No Image Library is currently loaded"), this);
    return;
  }
  const QString folder = Dialogs().BrowseFolder(this, QStringLiteral("Extract Image Library"), QString());
  if (folder.isEmpty()) return;
  // A file the folder holds is replaced only after the user's yes.
  TFolderWriteNotes notes;
  TFolderTargets targets(folder, ReplaceQuestion(this, QStringLiteral("the library's file"),
                                                 QStringLiteral("extracts the library's file")),
                         notes);
  const QString failure = RestoreTold(buf, TRestoredArchive::ImageLibrary, [&](TBackupFile& c) {
    return RestoreAsking(c, targets, [&](TBackupFile& r) { return r.Restore(LibraryFileName, ExtractionFolder(folder)); });
  });
  if (!failure.isEmpty()) ShowErrorBox(VisibleControls(failure), this);
}

void TfrmImageLibrary::DeleteItem1Click() {
  for (int i = lvCreate->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* it = lvCreate->topLevelItem(i);
    if (it->isSelected()) {
      delete lvCreate->takeTopLevelItem(i);
      createModified_ = true;
    }
  }
}

void TfrmImageLibrary::Clear1Click() { lvCreate->clear(); }

// The editor's own page of the manual (the contents when it is missing).
void TfrmImageLibrary::RxSpeedButton1Click() { ShowHelp(ProgramHelpFile(), QString(), objectName()); }

void TfrmImageLibrary::bufProgress(TPercentage percent) {
  pbar->SetMaxValue(100);
  pbar->SetPosition(percent);
  if (percent >= 100) pbar->SetPosition(0);
}

void TfrmImageLibrary::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TfrmImageLibrary::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TfrmImageLibrary::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  try {
    JvDragDrop1Drop(paths);
  } catch (const std::exception& ex) {
    ShowErrorBox(VisibleControls(QString::fromLocal8Bit(ex.what())), this);
  }
}

}  // namespace mq
