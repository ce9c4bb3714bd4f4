#pragma once
// A popup picture window opened by the POPUP action; several may be open at
// once. It frees itself when it closes.
#include "platform/ScrollBox.h"
#include "transitions/PicReveal.h"

#include <QWidget>

namespace mq::player {
class TPlayerCore;
}

namespace mq::vantel {

using mq::player::TPlayerCore;

class TfrmPopup : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPopup(TPlayerCore& core);
  TScrollBox* sbImage2;
  TPicReveal* imgSlide;
  // Runs the main window's slide OnLoad action (a failure leaves here), then
  // loads the picture and starts its transition.
  void LoadPopupPicture(const QString& path);

 private:
  TPlayerCore& core_;
};

}  // namespace mq::vantel
