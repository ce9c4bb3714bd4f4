#pragma once
// TfrmBGImages: the Background Image Picker. Lists the pictures of a folder
// (first "Images/Backgrounds/" beside the program), previews the one loaded
// tiled over the preview area, and hands back PickedFile after OK.
#include <QDialog>
#include <QImage>
#include <QString>
#include <optional>

class QListWidget;
class QMenu;
class QAction;
class QPushButton;

namespace mq {
class TPicReveal;
}

namespace mq {

class TfrmBGImages : public QDialog {
  Q_OBJECT
 public:
  // programDir: the folder holding "Images/Backgrounds/" ("" = the program's own).
  explicit TfrmBGImages(QWidget* owner = nullptr, const QString& programDir = QString());

  // The full path of the last picture loaded ("" at first).
  QString PickedFile;
  // The folder listed, with a trailing "/".
  QString Directory() const { return dir_; }
  void SetDirectory(const QString& folder);

  // Shows a picture (unless its extension names a sound, video or other
  // non-picture file) and makes it the picked file. A picture that fails to
  // load throws, leaving PickedFile as it was.
  void LoadBackground(const QString& path);

  void lbFilesClick();
  void LoadOther1Click();
  void ChangeDirectory1Click();

  QListWidget* lbFiles = nullptr;
  TPicReveal* PicReveal1 = nullptr;  // default settings: the background is tiled
  QMenu* popMenu = nullptr;
  QAction* LoadFile1 = nullptr;
  QAction* LoadOther1 = nullptr;
  QAction* ChangeDirectory1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  QString dir_;
};

// The mask of the list and the filter of "&Load Other".
QString BackgroundListMask();
QString BackgroundOpenFilter();

// Opens the picker modally, owned by owner: its PickedFile after OK, nothing after Cancel.
std::optional<QString> PickBackground(QWidget* owner, const QString& programDir = QString());

}  // namespace mq
