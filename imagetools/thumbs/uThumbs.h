#pragma once
// TfrmThumbs: the "Thumbnail Export" form. Its controls are public: the web
// export fills them and calls btnGoClick itself, waiting on Busy.
#include "imagetools/thumbs/ThumbExport.h"

#include <QDialog>
#include <functional>
#include <QGroupBox>
#include <QPushButton>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace mq {

class TGradProgress;
class TOrImage;
class TSlideSource;

// A group of radio buttons with the item index of the checked one (-1: none).
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const;

 private:
  QButtonGroup* group_ = nullptr;
};

// A button showing a colour; clicking it picks another.
class TColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TColorButton(const QString& caption, QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor c);

 private:
  TColor color_ = clBlack;
};

class TfrmThumbs : public QDialog {
  Q_OBJECT
 public:
  // The project gives the working folder and the slide rows (may be null: no slides).
  explicit TfrmThumbs(const TSlideSource* project, QWidget* parent = nullptr);

  QLineEdit* txtFolder = nullptr;
  QPushButton* Button1 = nullptr;
  TRadioGroup* rdoStyle = nullptr;
  QSpinBox* seWidth = nullptr;
  QSpinBox* seHeight = nullptr;
  QLineEdit* txtPrefix = nullptr;
  QComboBox* cboOutStyle = nullptr;
  TColorButton* btnColor = nullptr;
  QCheckBox* chkProp = nullptr;
  QPushButton* btnGo = nullptr;
  // Cancel: stops a run (the pictures under way are finished), otherwise
  // closes the form. Escape and the window's close button do the same.
  QPushButton* btnCancel = nullptr;
  TOrImage* imgThumbs = nullptr;
  TGradProgress* pbar = nullptr;

  // Set by a caller before it starts a run; cleared when the run returns normally.
  bool Busy = false;
  // Asked before a thumbnail replaces a file of the output folder; empty:
  // the replace question of every road. The web export, which asked about
  // the whole export before it started, answers for itself.
  TAskReplaceFn AskReplace;

  // Where each picture left out of a run is told ("<file>: <reason>"). When
  // empty, the form shows them in one box at the end of the run.
  std::function<void(const QString&)> Report;

  // Gathers the settings and runs. Failures propagate (std::exception); a
  // run stopped by Cancel ends with EThumbsCancelled, after which the form
  // closes.
  void btnGoClick();
  // The run over the given settings.
  void CreateThumbnails(const TOptRec& opt);
  // The settings the controls and the slide list give now.
  TOptRec GatherOptions() const;
  void FormCreate();
  void Button1Click();
  // Escape, the close button and Cancel: during a run, stop it.
  void reject() override;

 private:
  const TSlideSource* project_;
  bool running_ = false;
  bool cancel_ = false;  // Cancel asked for during the run
};

}  // namespace mq
