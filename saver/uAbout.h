#pragma once
// The screen saver's settings dialog.
#include "saver/SaverSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace mq::saver {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  // programFile names the settings (each screen saver file has its own).
  explicit TfrmAbout(const QString& programFile, QWidget* parent = nullptr);

  QCheckBox* chkCaptions = nullptr;
  QCheckBox* chkBGMusic = nullptr;
  QSlider* tbShowSpeed = nullptr;
  QComboBox* cboBGColor = nullptr;
  QComboBox* cboTransition = nullptr;
  // The line along the bottom edge: text only, since the maker has no web
  // page that it could open.
  QLabel* Label21 = nullptr;

  // The options the controls hold now (what OK stores).
  SaverOptions ControlOptions() const;

 public slots:
  void FormCreate();
  void OKButtonClick();
  void btnCancelClick();
  void cboTransitionChange(int index);

 private:
  QString programFile_;
  QString unknownColor_;  // a stored colour that is not in the list, kept as it was
};

}  // namespace mq::saver
