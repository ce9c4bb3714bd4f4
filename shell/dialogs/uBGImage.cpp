/*
 * Builds and runs the Background Image Picker: a list of the .bmp and .jpg files of one folder, a
 * preview beside it, a popup menu shared by the list, the preview and the button panel, and
 * OK/Cancel. Clicking a name, Load File and Load Other all end in LoadBackground, which shows the
 * picture and records its path in PickedFile. Change Directory relists another folder and clears
 * PickedFile. PickBackground runs the dialog modally and returns PickedFile only when it was
 * accepted.
 */
#include "shell/dialogs/uBGImage.h"

#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/TreeScan.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/PictureFiles.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "transitions/PicReveal.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace mq {

// The list mask admits fewer formats than the open filter, so .jpeg, .tga, .png and .gif files can
// be chosen only through Load Other.
QString BackgroundListMask() { return QStringLiteral("*.bmp;*.jpg"); }
QString BackgroundOpenFilter() { return QStringLiteral("Supported Formats|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.gif"); }

TfrmBGImages::TfrmBGImages(QWidget* owner, const QString& programDir) : QDialog(owner) {
  setObjectName(QStringLiteral("frmBGImages"));
  setWindowTitle(QStringLiteral("Background Image Picker"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  lbFiles = new QListWidget(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  lbFiles->setMaximumWidth(200);
  RegisterBackgroundPickerFormats();
  PicReveal1 = new TPicReveal(this);
  PicReveal1->setMinimumSize(240, 180);
  PicReveal1->setObjectName(QStringLiteral("PicReveal1"));

  popMenu = new QMenu(this);
  popMenu->setObjectName(QStringLiteral("PopupMenu1"));
  LoadFile1 = popMenu->addAction(QStringLiteral("Load &File"));
  LoadFile1->setObjectName(QStringLiteral("LoadFile1"));
  popMenu->setDefaultAction(LoadFile1);
  LoadOther1 = popMenu->addAction(QStringLiteral("&Load Other"));
  LoadOther1->setObjectName(QStringLiteral("LoadOther1"));
  ChangeDirectory1 = popMenu->addAction(QStringLiteral("&Change Directory"));
  ChangeDirectory1->setObjectName(QStringLiteral("ChangeDirectory1"));

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("Panel1"));
  auto* bl = new QHBoxLayout(bottom);
  bl->addStretch(1);
  bl->addWidget(btnOK);
  bl->addWidget(btnCancel);

  auto* middle = new QHBoxLayout;
  middle->addWidget(lbFiles);
  middle->addWidget(PicReveal1, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(middle, 1);
  top->addWidget(bottom);

  // Each of the three areas raises the same popup menu at the clicked point, mapped to screen
  // coordinates.
  for (QWidget* w : {static_cast<QWidget*>(lbFiles), static_cast<QWidget*>(PicReveal1), bottom}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { popMenu->popup(w->mapToGlobal(pos)); });
  }
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbFiles, &QListWidget::itemClicked, this, [this] { lbFilesClick(); });
  connect(LoadFile1, &QAction::triggered, this, [this] { lbFilesClick(); });
  connect(LoadOther1, &QAction::triggered, this, [this] { LoadOther1Click(); });
  connect(ChangeDirectory1, &QAction::triggered, this, [this] { ChangeDirectory1Click(); });

  // An empty programDir falls back to ProgramDir(); the start folder is that base, with a trailing
  // slash, plus "Images/Backgrounds/".
  const QString base = programDir.isEmpty() ? ProgramDir() : programDir;
  SetDirectory(IncludeTrailingSlash(base) + QStringLiteral("Images/Backgrounds/"));
  PickedFile.clear();
  resize(640, 420);
}

void TfrmBGImages::SetDirectory(const QString& folder) {
  dir_ = IncludeTrailingSlash(folder);
  lbFiles->clear();
  QDir d(dir_);
  QStringList names;
  // Lists only readable files whose names match the mask, sorted by name without regard to case;
  // subfolders never appear.
  for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
    if (TTreeScanner::MatchesMask(fi.fileName(), BackgroundListMask())) names << fi.fileName();
  lbFiles->addItems(names);
}

void TfrmBGImages::LoadBackground(const QString& path) {
  const QString ext = LowerAscii(ExtractFileExt(path));
  // The test is a substring search on the lowered extension, so ".MID" becomes ".mid" and is
  // skipped, and so is a fragment of a listed extension such as ".mi". A skipped file still
  // becomes PickedFile while the preview keeps its previous picture.
  if (!QStringLiteral(".rtf .avi .wav .mid .qlx .qsa .rmi .midi .mp3").contains(ext))
    PicReveal1->SetBgPicture(LoadPictureFile(path));  // throws when it cannot be read
  // The control holds no picture of its own, so this starts nothing: the
  // preview is the background, tiled over the whole area.
  PicReveal1->Execute();
  PickedFile = path;
}

void TfrmBGImages::lbFilesClick() {
  QListWidgetItem* item = lbFiles->currentItem();
  if (!item) return;
  // dir_ already ends with "/", so the item "a.jpg" in "/bg/" gives "/bg/a.jpg"; with no current
  // item nothing is loaded.
  const QString path = dir_ + item->text();
  Guarded(this, [this, path] { LoadBackground(path); });
}

void TfrmBGImages::LoadOther1Click() {
  // Only the first file returned is used, and an empty result changes nothing; the listed folder
  // stays dir_ even when the file comes from elsewhere.
  const QStringList files = Dialogs().OpenFiles(this, QString(), dir_, BackgroundOpenFilter(), false);
  if (files.isEmpty()) return;
  const QString path = files.first();
  Guarded(this, [this, path] { LoadBackground(path); });
}

void TfrmBGImages::ChangeDirectory1Click() {
  const QString folder = Dialogs().BrowseFolder(this, QString(), dir_);
  if (folder.isEmpty()) return;
  SetDirectory(folder);
  // OK right after a folder change therefore returns an empty path, though the preview still shows
  // the last picture.
  PickedFile.clear();
}

std::optional<QString> PickBackground(QWidget* owner, const QString& programDir) {
  auto dlg = std::make_unique<TfrmBGImages>(owner, programDir);
  // The dialog is destroyed on return; an accepted dialog with nothing loaded yields an empty
  // string rather than nothing.
  if (dlg->exec() != QDialog::Accepted) return std::nullopt;
  return dlg->PickedFile;
}

}  // namespace mq
