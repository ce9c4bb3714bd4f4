#pragma once
// The about window of the CD front-end player.
#include <QDialog>

class QLabel;
class QPushButton;

namespace mq::vantel {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  QLabel *ProductName, *Version, *Copyright, *Comments;
  QPushButton* OKButton;
};

}  // namespace mq::vantel
