#pragma once
// TfrmAbout: the about box of the authoring program.
#include <QDialog>

class QPushButton;

namespace mq {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner = nullptr);
  void OKButtonClick() { accept(); }
  QPushButton* OKButton = nullptr;
};

// Shows the about box modally.
void ShowAbout(QWidget* owner);

}  // namespace mq
