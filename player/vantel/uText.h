#pragma once
// The text window of the TEXT action: a read-only rich-text box with OK and
// Cancel.
#include "platform/RichText.h"

#include <QDialog>

class QFrame;
class QPushButton;

namespace mq::vantel {

class TfrmText : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmText(QWidget* parent = nullptr);
  QFrame* Panel1;
  QPushButton *btnOK, *btnCancel;
  TRichView* edText;
};

}  // namespace mq::vantel
