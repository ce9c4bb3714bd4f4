/*
 * An image viewer dialog: it shows one picture file in a scrolled TOrImage and offers reload,
 * revert, save, desktop wallpaper, clipboard copy, print, seven zoom steps and picture effects
 * from a tool bar. LoadImageFile is the entry point: it resets zoom and scrolling, loads the file,
 * records loadFailed_ and calls UpdateButtons. UpdateButtons derives each control's enabled state
 * from ImageFileName, the file's extension and loadFailed_. Free functions hold the arithmetic and
 * settings the handlers use, and a process-wide effects runner is what the effects button calls.
 * Every handler runs inside a wrapper that turns exceptions into an error box.
 */
#include "imagetools/uImageView.h"

#include "imaging/Graphic.h"
#include "platform/FileOps.h"
#include "imaging/uPictureConvert.h"
#include "platform/DesktopPortal.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace mq {

namespace {

// SetDesktopWallpaper writes its settings through TRegSettings under this key and section.
const char* kDesktopKey = "Control Panel\\Desktop";
const char* kDesktopSection = "Desktop";

// A function-local static gives one runner per process, built on first use and empty until
// SetPictureEffectsRunner replaces it.
TPictureEffectsRunner& Runner() {
  static TPictureEffectsRunner r;
  return r;
}

QString ErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

enum class TDrawnIcon { Printer, Copy };

// A printer and two sheets of our own, for desktops whose icon theme has no
// print or copy icon: drawn on a 16-unit grid at the tool bar's usual sizes.
QIcon DrawnIcon(TDrawnIcon kind) {
  QIcon icon;
  // One pixmap per size goes into the same icon, so the icon can hand out a pixmap drawn for the
  // size it is asked for.
  for (const int size : {16, 22, 24, 32, 48}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale keeps all coordinates on the 16-unit grid. At 48 pixels the scale is 3, so the
    // 1-unit pen becomes 3 pixels wide. Edges on half units place a 1-unit pen on pixel centres.
    p.scale(size / 16.0, size / 16.0);
    QPen pen(QColor(64, 64, 64));
    pen.setWidthF(1.0);
    p.setPen(pen);
    if (kind == TDrawnIcon::Printer) {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));  // the sheet going in
      p.setBrush(QColor(170, 170, 170));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 5.5), 1, 1);  // the body
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));  // the sheet coming out
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 170, 40));
      p.drawRect(QRectF(11.5, 8, 1.5, 1.5));  // the lamp
    } else {
      p.setBrush(QColor(235, 235, 235));
      p.drawRect(QRectF(1.5, 1.5, 8, 10));  // the original
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 4.5, 9, 10));  // the copy on top of it
      for (const double y : {7.5, 9.5, 11.5}) p.drawLine(QPointF(7.5, y), QPointF(12.5, y));
    }
    // The painter is ended before the pixmap is added to the icon.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

void SetPictureEffectsRunner(TPictureEffectsRunner runner) { Runner() = std::move(runner); }
const TPictureEffectsRunner& PictureEffectsRunner() { return Runner(); }

QString WallpaperFolder() {
  // XDG_DATA_HOME is used when it is set; otherwise Qt's generic data location. The trailing '/'
  // lets WallpaperBitmapPath simply append the file name.
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QStringLiteral("Orbenware/Windows")) + u'/';
}

QString WallpaperBitmapPath() { return WallpaperFolder() + QStringLiteral("MovraWall.bmp"); }

void SetDesktopWallpaper(const QString& path, bool tile, bool stretch) {
  TRegSettings reg(QString::fromLatin1(kDesktopKey));
  const QString section = QString::fromLatin1(kDesktopSection);
  reg.WriteString(section, QStringLiteral("Wallpaper"), path);
  reg.WriteString(section, QStringLiteral("TileWallpaper"), tile ? QStringLiteral("1") : QStringLiteral("0"));
  // Tiled writes TileWallpaper 1 and WallpaperStyle 0, and centred writes 0 and 0. Stretched
  // overwrites TileWallpaper with 0 and writes WallpaperStyle 2, so stretching wins even if tile
  // is also true.
  if (stretch) {
    reg.WriteString(section, QStringLiteral("TileWallpaper"), QStringLiteral("0"));
    reg.WriteString(section, QStringLiteral("WallpaperStyle"), QStringLiteral("2"));
  } else {
    reg.WriteString(section, QStringLiteral("WallpaperStyle"), QStringLiteral("0"));
  }
}

QRect PrintRect(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY, QSize picture) {
  // Whole steps where the printer is finer than the screen; a coarser
  // printer keeps the picture's size on paper instead of printing nothing.
  const auto side = [](int printerDpi, int screenDpi, int pixels) -> int {
    // An unknown resolution, zero or negative, prints one printer pixel per picture pixel.
    if (screenDpi <= 0 || printerDpi <= 0) return pixels;
    // The integer ratio is taken first. A 600 dpi printer over a 96 dpi screen gives 600/96 = 6,
    // so a 100-pixel side becomes 600.
    if (printerDpi >= screenDpi) return printerDpi / screenDpi * pixels;
    // A 72 dpi printer over a 96 dpi screen turns 100 pixels into 75, never fewer than 1.
    return std::max(1, int(MulDiv(pixels, printerDpi, screenDpi)));
  };
  return QRect(0, 0, side(printerDpiX, screenDpiX, picture.width()), side(printerDpiY, screenDpiY, picture.height()));
}

QSize ZoomedSize(QSize picture, int n) {
  // The clamp matches the slider's range. Negative steps divide by 1-n: -1 halves and -3 quarters.
  // Positive steps multiply by n+1, so 3 gives four times the size. A 400x300 picture at -2
  // becomes 133x100 by integer division.
  n = std::clamp(n, -3, 3);
  if (n < 0) return QSize(picture.width() / (1 - n), picture.height() / (1 - n));
  return QSize((n + 1) * picture.width(), (n + 1) * picture.height());
}

bool CanSaveAndEdit(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName).toUpper();
  // The extension includes its dot and is upper-cased. A file without one counts as editable.
  if (ext.isEmpty()) return true;
  static const QString kList = QStringLiteral(
      " .WMF .ICO .EMF .MNG .JNG .DXF .PGM .WMV .WMA .ASF .ASX .MP3 .WAV .AVI .MPG .MPEG");
  // Saving and effects are refused when the extension's text occurs anywhere in the list.
  return !kList.contains(ext);
}

TfrmImageView::TfrmImageView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImageView"));
  setWindowTitle(QStringLiteral("Image Viewer"));
  resize(640, 480);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  sc = new QScrollArea(this);
  sc->setObjectName(QStringLiteral("sc"));
  sc->setFrameShape(QFrame::NoFrame);
  sc->setBackgroundRole(QPalette::Base);
  // With widget resizing off, the preview keeps the size that tbZoomChange gives it, and the
  // scroll bars follow that size.
  sc->setWidgetResizable(false);
  // Created without a parent; setWidget makes the scroll area its owner.
  imgPreview = new TOrImage;
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->SetAutoSize(true);
  imgPreview->SetCenter(true);
  imgPreview->SetIncrementalDisplay(true);
  sc->setWidget(imgPreview);
  layout->addWidget(sc, 1);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  layout->addWidget(ToolBar1);

  QStyle* st = style();
  auto button = [&](const char* name, const QString& hint, const QIcon& icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setToolTip(hint);
    // Every button starts disabled until UpdateButtons finds a file name.
    b->setEnabled(false);
    ToolBar1->addWidget(b);
    return b;
  };
  btnReload = button("btnReload", QStringLiteral("Reload"), st->standardIcon(QStyle::SP_BrowserReload));
  btnRevert = button("btnRevert", QStringLiteral("Revert"), st->standardIcon(QStyle::SP_ArrowBack));
  ToolBar1->addSeparator();
  btnSave = button("btnSave", QStringLiteral("Save"), st->standardIcon(QStyle::SP_DialogSaveButton));
  btnWallpaper = button("btnWallpaper", QStringLiteral("Wallpaper"), st->standardIcon(QStyle::SP_DesktopIcon));
  popWallpaper = new QMenu(this);
  popWallpaper->setObjectName(QStringLiteral("popWallpaper"));
  mnuTiled = popWallpaper->addAction(QStringLiteral("&Tiled"));
  mnuTiled->setObjectName(QStringLiteral("mnuTiled"));
  mnuCenter = popWallpaper->addAction(QStringLiteral("&Centered"));
  mnuCenter->setObjectName(QStringLiteral("mnuCenter"));
  mnuStretch = popWallpaper->addAction(QStringLiteral("&Stretched"));
  mnuStretch->setObjectName(QStringLiteral("mnuStretch"));
  btnWallpaper->setMenu(popWallpaper);
  // InstantPopup opens the menu on a click; the button itself has no clicked handler.
  btnWallpaper->setPopupMode(QToolButton::InstantPopup);
  ToolBar1->addSeparator();
  btnCopyToClipboard = button("btnCopyToClipboard", QStringLiteral("Copy To Clipboard"),
                              QIcon::fromTheme(QStringLiteral("edit-copy"), DrawnIcon(TDrawnIcon::Copy)));
  ToolBar1->addSeparator();
  btnPrint = button("btnPrint", QStringLiteral("Print"),
                  QIcon::fromTheme(QStringLiteral("document-print"), DrawnIcon(TDrawnIcon::Printer)));
  ToolBar1->addSeparator();
  btnZoomOut = button("btnZoomOut", QStringLiteral("Zoom Out"), st->standardIcon(QStyle::SP_ArrowDown));
  tbZoom = new QSlider(Qt::Horizontal, ToolBar1);
  tbZoom->setObjectName(QStringLiteral("tbZoom"));
  // The range equals ZoomedSize's clamp, and both step sizes are one zoom step.
  tbZoom->setRange(-3, 3);
  tbZoom->setValue(0);
  tbZoom->setSingleStep(1);
  tbZoom->setPageStep(1);
  tbZoom->setTickInterval(1);
  tbZoom->setTickPosition(QSlider::TicksBelow);
  tbZoom->setFixedWidth(120);
  tbZoom->setEnabled(false);
  ToolBar1->addWidget(tbZoom);
  btnZoomIn = button("btnZoomIn", QStringLiteral("Zoom In"), st->standardIcon(QStyle::SP_ArrowUp));
  ToolBar1->addSeparator();
  btnEffects = button("btnEffects", QStringLiteral("Picture Effects"), st->standardIcon(QStyle::SP_FileDialogContentsView));

  // Every handler keeps its failures on this side of the event loop.
  auto guarded = [this](void (TfrmImageView::*fn)()) {
    // Wraps a member-function pointer in a slot that catches every exception, so none leaves
    // through Qt's event loop.
    return [this, fn] {
      try {
        (this->*fn)();
      } catch (const std::exception& e) {
        ShowErrorBox(ErrorText(e), this);
      } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"), this);
      }
    };
  };
  connect(btnReload, &QToolButton::clicked, this, guarded(&TfrmImageView::btnReloadClick));
  connect(btnRevert, &QToolButton::clicked, this, guarded(&TfrmImageView::btnRevertClick));
  connect(btnSave, &QToolButton::clicked, this, guarded(&TfrmImageView::btnSaveClick));
  connect(mnuTiled, &QAction::triggered, this, guarded(&TfrmImageView::mnuTiledClick));
  connect(mnuCenter, &QAction::triggered, this, guarded(&TfrmImageView::mnuCenterClick));
  connect(mnuStretch, &QAction::triggered, this, guarded(&TfrmImageView::mnuStretchClick));
  connect(btnCopyToClipboard, &QToolButton::clicked, this, guarded(&TfrmImageView::btnCopyToClipboardClick));
  connect(btnPrint, &QToolButton::clicked, this, guarded(&TfrmImageView::Print1Click));
  connect(btnZoomOut, &QToolButton::clicked, this, guarded(&TfrmImageView::btnZoomOutClick));
  // Reacting to valueChanged means the zoom buttons and LoadImageFile's reset also reach
  // tbZoomChange.
  connect(tbZoom, &QSlider::valueChanged, this, guarded(&TfrmImageView::tbZoomChange));
  connect(btnZoomIn, &QToolButton::clicked, this, guarded(&TfrmImageView::btnZoomInClick));
  connect(btnEffects, &QToolButton::clicked, this, guarded(&TfrmImageView::btnEffectsClick));

  // ExecPrintDialog can be replaced; this default runs a modal QPrintDialog. Print1Click does
  // nothing when it is empty or returns false.
  ExecPrintDialog = [](QPrinter& printer, QWidget* parent) {
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
  };

  FormCreate();
}

TfrmImageView::~TfrmImageView() = default;

void TfrmImageView::FormCreate() { RegisterPictureFormats(); }

void TfrmImageView::LoadImageFile(const QString& path) {
  ImageFileName = path;
  // Kept hidden during the reset and the load, and shown again after them.
  imgPreview->hide();
  tbZoom->setValue(0);
  imgPreview->SetAutoSize(true);
  imgPreview->SetStretch(false);
  sc->horizontalScrollBar()->setValue(0);
  sc->verticalScrollBar()->setValue(0);
  imgPreview->move(0, 0);
  setWindowTitle(BareName(path));
  // ".ico" among the others: every graphic is drawn onto a bitmap of its own size.
  QString error;
  const QImage bitmap = LoadPictureByExtension(path, &error);
  // A null bitmap marks the load as failed. The picture shown before then stays on screen, because
  // SetPictureOriginal is not called.
  loadFailed_ = bitmap.isNull();
  if (!loadFailed_) {
    imgPreview->SetPictureOriginal(bitmap);
    // A fresh picture equals its original, so there is nothing to revert to.
    btnRevert->setEnabled(false);
    imgPreview->ResetEffects();
  } else {
    // The reason the reader gave is part of the title: a picture refused for
    // its size names the size.
    const QString app = QGuiApplication::applicationDisplayName();
    setWindowTitle(path + QStringLiteral(" - Unable To Load Image: ") +
                   (error.isEmpty() ? QStringLiteral("the picture could not be read") : error) +
                   (app.isEmpty() ? QString() : QStringLiteral(" - ") + app));
  }
  imgPreview->show();
  UpdateButtons();
}

void TfrmImageView::UpdateButtons() {
  // Only the file name decides "loaded", even when the load failed; loadFailed_ narrows it below.
  const bool loaded = !ImageFileName.isEmpty();
  // btnRevert is not in this list: only btnEffectsClick enables it, and LoadImageFile and a failed
  // load disable it.
  for (QWidget* w : std::initializer_list<QWidget*>{btnReload, btnSave, btnWallpaper, btnCopyToClipboard,
                                                    btnPrint, btnZoomOut, tbZoom, btnZoomIn, btnEffects})
    w->setEnabled(loaded);
  if (loaded && !CanSaveAndEdit(ImageFileName)) {
    btnSave->setEnabled(false);
    btnEffects->setEnabled(false);
  }
  // The picture still on show is not the file's: saving it would replace
  // the file with another picture, so only Reload (and looking) stay.
  if (loadFailed_) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnSave, btnEffects, btnWallpaper, btnRevert})
      w->setEnabled(false);
  }
}

void TfrmImageView::btnReloadClick() { LoadImageFile(ImageFileName); }

void TfrmImageView::btnRevertClick() { imgPreview->SetPicture(imgPreview->PictureOriginal()); }

// Writes over the file it was loaded from; UpdateButtons disables this for extensions that
// CanSaveAndEdit refuses.
void TfrmImageView::btnSaveClick() { SaveGraphicAs(ImageFileName, imgPreview->Picture()); }

void TfrmImageView::setWallpaper(bool tile, bool stretch) {
  const QString path = WallpaperBitmapPath();
  QString failure;
  try {
    // A folder that cannot be made is handled like a failed write.
    if (!MakeFolderPath(WallpaperFolder())) throw std::runtime_error("its folder cannot be made");
    SaveGraphicAs(path, imgPreview->Picture().copy());
  } catch (const std::exception& e) {
    failure = ErrorText(e);
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  // A bitmap that cannot be written still leaves the settings pointing at it.
  SetDesktopWallpaper(path, tile, stretch);
  // Whatever lies at that path now is not this picture (an older wallpaper,
  // or part of a file): the desktop is not asked to show it.
  if (!failure.isEmpty()) {
    ShowErrorBox(QStringLiteral("The desktop wallpaper was not changed: %1 could not be written (%2).")
                     .arg(path, failure),
                 this);
    return;
  }
  // The desktop itself is asked through its portal; the user hears when it
  // did not take the picture.
  if (settingWallpaper_) return;
  settingWallpaper_ = true;
  // Disabled during the portal call; UpdateButtons restores it afterwards.
  btnWallpaper->setEnabled(false);
  const QString why = SetWallpaperThroughPortal(path);
  settingWallpaper_ = false;
  UpdateButtons();
  // An empty reason means the desktop took the picture.
  if (!why.isEmpty()) ShowMessage(QStringLiteral("The desktop wallpaper was not changed: %1.").arg(why), this);
}

void TfrmImageView::mnuTiledClick() { setWallpaper(true, false); }
void TfrmImageView::mnuCenterClick() { setWallpaper(false, false); }
void TfrmImageView::mnuStretchClick() { setWallpaper(false, true); }

void TfrmImageView::btnCopyToClipboardClick() {
  QGuiApplication::clipboard()->setImage(imgPreview->Picture());
}

void TfrmImageView::Print1Click() {
  // HighResolution uses the printer's own resolution, which is why PrintRect scales by the
  // printer-to-screen dpi ratio.
  QPrinter printer(QPrinter::HighResolution);
  if (!ExecPrintDialog || !ExecPrintDialog(printer, this)) return;
  QPainter p;
  // The guarded wrapper turns this exception into an error box.
  if (!p.begin(&printer)) throw std::runtime_error("Printer selected is not valid");
  const QRect r = PrintRect(printer.logicalDpiX(), printer.logicalDpiY(), logicalDpiX(), logicalDpiY(),
                            imgPreview->Picture().size());
  if (!imgPreview->Picture().isNull()) p.drawImage(r, imgPreview->Picture());
  p.end();
}

void TfrmImageView::btnZoomOutClick() { tbZoom->setValue(std::max(tbZoom->value() - 1, -3)); }
void TfrmImageView::btnZoomInClick() { tbZoom->setValue(std::min(tbZoom->value() + 1, 3)); }

void TfrmImageView::tbZoomChange() {
  try {
    const int n = tbZoom->value();
    const QImage& pic = imgPreview->Picture();
    // Step 0 returns to the picture's own size with auto-size; any other step stretches the
    // picture into ZoomedSize.
    if (n == 0) {
      imgPreview->SetAutoSize(true);
      imgPreview->SetStretch(false);
      if (!pic.isNull()) imgPreview->resize(pic.size());
    } else {
      imgPreview->SetAutoSize(false);
      imgPreview->SetStretch(true);
      // With no picture, the modes change but the preview keeps its size.
      if (pic.isNull()) return;
      imgPreview->resize(ZoomedSize(pic.size(), n));
    }
    imgPreview->update();
  } catch (...) {
    // Zoom failures are swallowed.
  }
}

void TfrmImageView::btnEffectsClick() {
  const TPictureEffectsRunner& run = PictureEffectsRunner();
  if (!run) {
    ShowMessage(QStringLiteral("Picture effects are not available"), this);
    return;
  }
  // A false result restores the stored original and resets the effects; a true result makes Revert
  // available.
  if (!run(imgPreview, this)) {
    imgPreview->SetPicture(imgPreview->PictureOriginal());
    imgPreview->ResetEffects();
  } else {
    btnRevert->setEnabled(true);
  }
}

// Only records that a release was asked for; closeEvent calls it before the base class handles the
// close.
void TfrmImageView::FormClose() { releaseRequested_ = true; }

void TfrmImageView::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

}  // namespace mq
