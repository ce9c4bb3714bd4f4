#pragma once
// TfrmProperties: the slide Properties dialog. It edits one slide row: the
// opener sets SlideItem, fills the controls (FillFromRow does it as the
// slide list's Properties command does), shows it modally; OK and Apply write
// the controls back into the row.
#include "showoptions/SlideRow.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace mq {

class TEditButton;
class TFileEdit;
class TLinkLabel;

class TfrmProperties : public QDialog {
  Q_OBJECT
 public:
  // programDir: the folder whose "Images/Backgrounds/" the picker lists ("" = the program's own).
  explicit TfrmProperties(QWidget* owner = nullptr, const QString& programDir = QString());

  // The row being edited; nullptr = none (Apply then writes nothing).
  TSlideRec* SlideItem = nullptr;

  // Fills every control from a row; a transition or interval that is not a
  // whole number leaves only that control at its default.
  void FillFromRow(const TSlideRec& row);
  // Writes the controls into the row.
  void WriteToRow(TSlideRec& row) const;

  void Button3Click();  // Apply
  void Button1Click();  // OK
  void Button2Click();  // Cancel
  void chkStretchClick();
  void chkCenterClick();
  void tbIntervalChange();
  void Label31Click();  // "BG &Image": the background picker
  void cboOnLoadButtonClick(TEditButton* edit);
  void btnHelpClick();

  QTabWidget* pages = nullptr;
  TLinkLabel* lblFilename = nullptr;
  QLineEdit* feFilename = nullptr;
  QLineEdit* txtCaption = nullptr;
  QComboBox* cboTransition = nullptr;
  QSlider* tbInterval = nullptr;
  QLabel* lblSpeed = nullptr;
  TLinkLabel* Label31 = nullptr;
  TFileEdit* feBGImage = nullptr;
  QCheckBox* chkStretch = nullptr;
  QCheckBox* chkCenter = nullptr;
  QCheckBox* chkIgnore = nullptr;
  TEditButton* cboOnLoad = nullptr;
  TEditButton* cboOnComplete = nullptr;
  TEditButton* cboOnMouseOver = nullptr;
  TEditButton* cboOnMouseOut = nullptr;
  TEditButton* cboOnMouseClick = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;

 protected:
  void done(int r) override;

 private:
  QString programDir_;
  // The interval slider counts once the row held a whole number or the user moved it.
  bool intervalSet_ = true;
  QString intervalText_;
};

// The filter of the picture file edits of the slide dialogs.
QString SlidePictureFilter();

}  // namespace mq
