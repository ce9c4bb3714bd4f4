/*
 * Runs the Add Directory tool window. The user names a folder, and Search walks it recursively
 * through TreeScanner1. Each file found, and each local file dropped on the window, is listed only
 * when its extension is in kAddDirExtensions. Add To Project passes every listed path to the
 * addFile callback and empties the list. Cancel and Escape only hide the window, so ShowNew's
 * caller keeps the same instance.
 */
#include "shell/dialogs/uAddDir.h"

#include "platform/BytePath.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "shell/dialogs/DialogParts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace mq {

// One list governs both search results and dropped files, and IsAddDirCandidate checks against it.
const char* const kAddDirExtensions =
    ".BMP .JPG .JPEG .WMF .ICO .PNG .GIF .EMF .TGA .PCX .AVI .RTF .WAV .MID .MIDI .MP3 .QSA .DIB .QLX .TIFF .EXE";

bool IsAddDirCandidate(const QString& path) { return ExtensionListed(path, QString::fromLatin1(kAddDirExtensions)); }

TfrmAddDirectory::TfrmAddDirectory(std::function<void(const QString&)> addFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      addFile_(std::move(addFile)) {
  setObjectName(QStringLiteral("frmAddDirectory"));
  setWindowTitle(QStringLiteral("Add Directory"));
  setAcceptDrops(true);

  deStart = new TFileEdit(TFileEdit::Mode::Folder, QString(), this);
  deStart->setObjectName(QStringLiteral("deStart"));

  lvFiles = new QTreeWidget(this);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setColumnCount(1);
  lvFiles->setHeaderLabels({QStringLiteral("Filename")});
  lvFiles->setRootIsDecorated(false);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ShowGridLines(lvFiles);

  QHBoxLayout* buttons = MakeButtonRow(this, btnHelp,
                                      {{&Button1, QStringLiteral("&Search")},
                                       {&Button2, QStringLiteral("&Add To Project")},
                                       {&Button3, QStringLiteral("&Cancel")}},
                                      false);

  auto* folderRow = new QHBoxLayout;
  lblStart = new QLabel(QStringLiteral("&Folder"), this);
  lblStart->setObjectName(QStringLiteral("lblStart"));
  lblStart->setBuddy(deStart);
  folderRow->addWidget(lblStart);
  folderRow->addWidget(deStart, 1);

  auto* top = new QVBoxLayout(this);
  top->addLayout(folderRow);
  top->addWidget(lvFiles, 1);
  top->addLayout(buttons);

  // Takes every file under the folder and its subfolders, and the filtering happens afterwards in
  // AddCandidate.
  TreeScanner1.FileMask = QStringLiteral("*.*");
  TreeScanner1.Recursive = true;
  TreeScanner1.OnFileFound = [this](TTreeScanner& s) { AddCandidate(s.FileFound()); };

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape acts like Cancel and hides the window without clearing the list.
  connect(escape, &QShortcut::activated, this, [this] { Button3Click(); });
  // Pressing Return in the folder edit starts a search, just as picking a folder does.
  connect(deStart->Edit(), &QLineEdit::returnPressed, this, [this] { Search(); });
  // Browsing picks a folder: search it at once.
  connect(deStart, &TFileEdit::picked, this, [this] { Search(); });
  setFixedSize(460, 380);  // a fixed border: no resizing, no maximize button
}

TfrmAddDirectory* TfrmAddDirectory::ShowNew(std::function<void(const QString&)> addFile, QWidget* owner) {
  // The owner becomes the parent, so Qt deletes the window along with the owner.
  auto* w = new TfrmAddDirectory(std::move(addFile), owner);
  w->CenterOn(owner);
  w->show();
  return w;
}

void TfrmAddDirectory::CenterOn(const QWidget* owner) {
  QRect area;
  // Centered on the owner's whole window frame while it is visible, otherwise on the screen's free
  // area. When neither gives an area, the position is left as it is.
  if (owner && owner->isVisible()) area = owner->window()->frameGeometry();
  else if (const QScreen* s = screen()) area = s->availableGeometry();
  if (area.isEmpty()) return;
  QRect r = frameGeometry();
  r.moveCenter(area.center());
  move(r.topLeft());
}

void TfrmAddDirectory::AddCandidate(const QString& path) {
  if (!IsAddDirCandidate(path)) return;
  // Shown readably; the path itself (its bytes, platform/BytePath) is what is added.
  auto* item = new QTreeWidgetItem(lvFiles, QStringList{DisplayFileName(path)});
  // The exact path is kept in UserRole, and ListedFiles returns it. The shown text may differ from
  // it.
  item->setData(0, Qt::UserRole, path);
  const QFileIconProvider icons;
  item->setIcon(0, icons.icon(QFileInfo(path)));
}

QStringList TfrmAddDirectory::ListedFiles() const {
  QStringList l;
  for (int i = 0; i < lvFiles->topLevelItemCount(); ++i) l << lvFiles->topLevelItem(i)->data(0, Qt::UserRole).toString();
  return l;
}

void TfrmAddDirectory::Search() {
  // A Search that comes in while a scan is running is ignored.
  if (TreeScanner1.SearchInProgress()) return;
  const QString folder = deStart->text();
  // An empty or non-folder text leaves the list as it is and shows nothing.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;  // a text that names no folder finds nothing
  setWindowTitle(QStringLiteral("Searching"));
  Button1->setEnabled(false);
  // The scanner is given the absolute path with a trailing slash.
  TreeScanner1.InitialDirectory = IncludeTrailingSlash(QFileInfo(folder).absoluteFilePath());
  // A throwing scan turns into a message box, and the button and title are still restored below.
  Guarded(this, [this] { TreeScanner1.Scan(); });
  Button1->setEnabled(true);
  setWindowTitle(QStringLiteral("Add Directory"));
  // A folder that could not be read, a name no path can carry: said here,
  // over this window, never left out without a word.
  if (const QStringList missed = TreeScanner1.NotListed(); !missed.isEmpty())
    ShowErrorBox(ListMessage(QStringLiteral("These were not listed:"), missed), this);
}

// Adding is refused while a scan is running.
void TfrmAddDirectory::Button2Click() {
  if (TreeScanner1.SearchInProgress()) return;
  const QStringList files = ListedFiles();
  // The list is cleared before the callbacks run. If one throws, the paths after it are not added
  // and the list stays empty.
  lvFiles->clear();
  Guarded(this, [this, &files] {
    if (addFile_)
      for (const QString& f : files) addFile_(f);
  });
}

void TfrmAddDirectory::Button3Click() { hide(); }

void TfrmAddDirectory::btnHelpClick() { Guarded(this, [this] { ShowDialogHelp(this); }); }

void TfrmAddDirectory::dragEnterEvent(QDragEnterEvent* e) {
  // Any drag carrying URLs is accepted here, and the filtering happens in dropEvent.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TfrmAddDirectory::dropEvent(QDropEvent* e) {
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) AddCandidate(u.toLocalFile());
  e->acceptProposedAction();
}

}  // namespace mq
