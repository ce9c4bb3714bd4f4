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
  // The comments with their line breaks (a line feed and a carriage return,
  // or either alone) shown as one break each: a label draws a carriage
  // return as a blank at the start of the next line.
  void SetComments(const QString& text);
  QLabel *ProductName, *Version, *Copyright, *Comments;
  QPushButton* OKButton;
  // Sizes the window to its texts: 298 pixels wide, as tall as they need
  // (157 at least), centred on the screen. Runs again as it shows.
  void Fit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kWidth = 298, kHeight = 157;
};

}  // namespace mq::vantel
