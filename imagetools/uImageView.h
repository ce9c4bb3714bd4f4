#pragma once
// TfrmImageView: shows one picture file in a scrolling area with zoom, print,
// copy, save, picture effects with revert, and "set as wallpaper".
#include "imagetools/OrImage.h"

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPrinter;
class QScrollArea;
class QSlider;
class QToolBar;
class QToolButton;

namespace mq {

// Runs the Picture Effects dialog on the control, modally; true when it
// closed with OK. The effects dialog registers itself here; without one the
// Effects button shows a message.
using TPictureEffectsRunner = std::function<bool(TOrImage* image, QWidget* parent)>;
void SetPictureEffectsRunner(TPictureEffectsRunner runner);
const TPictureEffectsRunner& PictureEffectsRunner();

// The folder the wallpaper bitmap goes to (ours, below the user's data
// folder: $XDG_DATA_HOME/Orbenware/Windows/, with a trailing "/").
QString WallpaperFolder();
// The wallpaper bitmap's path: WallpaperFolder() + "MovraWall.bmp".
QString WallpaperBitmapPath();

// Writes the wallpaper values under "Control Panel\Desktop": "Wallpaper",
// "TileWallpaper" and "WallpaperStyle" (string values). The viewer then asks
// the desktop through SetWallpaperThroughPortal (platform/DesktopPortal.h).
void SetDesktopWallpaper(const QString& path, bool tile, bool stretch);

// The page rectangle a picture is printed into: scale = printer dpi div
// screen dpi on each axis (integer division); a printer coarser than the
// screen scales by the exact ratio, so the picture keeps its size on paper.
QRect PrintRect(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY, QSize picture);

// The picture control's size for a zoom position -3..3.
QSize ZoomedSize(QSize picture, int position);

// Whether Save and Effects apply to a file (false for the extensions in
// " .WMF .ICO .EMF .MNG .JNG .DXF .PGM .WMV .WMA .ASF .ASX .MP3 .WAV .AVI .MPG .MPEG").
bool CanSaveAndEdit(const QString& fileName);

class TfrmImageView : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImageView(QWidget* parent = nullptr);
  ~TfrmImageView() override;

  QString ImageFileName;

  void LoadImageFile(const QString& path);
  void UpdateButtons();

  // Handlers.
  void FormCreate();
  void btnReloadClick();
  void btnRevertClick();
  void btnSaveClick();
  void mnuTiledClick();
  void mnuCenterClick();
  void mnuStretchClick();
  void btnCopyToClipboardClick();
  void Print1Click();
  void btnZoomOutClick();
  void tbZoomChange();
  void btnZoomInClick();
  void btnEffectsClick();
  void FormClose();

  // The print dialog (a test may replace it): true to print on the printer.
  std::function<bool(QPrinter& printer, QWidget* parent)> ExecPrintDialog;
  // True once the form asked to be released by closing; the creator frees it.
  bool ReleaseRequested() const { return releaseRequested_; }

  QScrollArea* sc = nullptr;
  TOrImage* imgPreview = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* btnReload = nullptr;
  QToolButton* btnRevert = nullptr;
  QToolButton* btnSave = nullptr;
  QToolButton* btnWallpaper = nullptr;
  QMenu* popWallpaper = nullptr;
  QAction* mnuTiled = nullptr;
  QAction* mnuCenter = nullptr;
  QAction* mnuStretch = nullptr;
  QToolButton* btnCopyToClipboard = nullptr;
  QToolButton* btnPrint = nullptr;
  QToolButton* btnZoomOut = nullptr;
  QSlider* tbZoom = nullptr;
  QToolButton* btnZoomIn = nullptr;
  QToolButton* btnEffects = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void setWallpaper(bool tile, bool stretch);
  bool releaseRequested_ = false;
  bool loadFailed_ = false;  // the last LoadImageFile read nothing
  bool settingWallpaper_ = false;
};

}  // namespace mq
