#pragma once
// The splash window shown while a player starts (and while the standalone
// show restores its archive): one gradient bar with the percentage.
#include "platform/GradProgress.h"

#include <QWidget>

namespace mq {

class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* parent = nullptr);
  TGradProgress* pbar;
  // The archive's progress: maximum 100, position the percentage.
  void Progress(int percent);
};

}  // namespace mq
