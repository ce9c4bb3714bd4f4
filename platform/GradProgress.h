#pragma once
// TGradProgress: a bevelled progress bar whose filled part runs in a colour
// gradient from StartColor to EndColor over the filled width, with an
// optional percentage text, inked so that it reads on whatever lies below
// it. Every setter that changes the look repaints at once.
#include "platform/Colors.h"

#include <QImage>
#include <QWidget>

namespace mq {

enum class TBevelStyle { bsLowered, bsRaised };

// The contrast ratio of two colours (1 to 21); text reads from 4.5 on.
double ContrastRatio(QRgb a, QRgb b);
constexpr double kReadableContrast = 4.5;
// wanted when it reads on background, else black or white, whichever reads better.
QRgb ReadableInk(QRgb wanted, QRgb background);

class TGradProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TGradProgress(QWidget* parent = nullptr);

  TBevelStyle BevelStyle() const { return bevelStyle_; }
  int BevelWidth() const { return bevelWidth_; }
  TColor StartColor() const { return startColor_; }
  TColor EndColor() const { return endColor_; }
  TColor BackColor() const { return backColor_; }
  int Position() const { return position_; }
  int MaxValue() const { return maxValue_; }
  int Step() const { return step_; }
  bool ShowPercent() const { return showPercent_; }

  void SetBevelStyle(TBevelStyle v);
  void SetBevelWidth(int v);
  void SetStartColor(TColor v);
  void SetEndColor(TColor v);
  void SetBackColor(TColor v);
  void SetPosition(int v);
  void SetMaxValue(int v);
  void SetStep(int v) { step_ = v; }
  void SetShowPercent(bool v);
  void Stepit() { SetPosition(position_ + step_); }

  // The filled width in pixels for the current state (-1 when MaxValue is 0).
  int FilledWidth() const;
  // The percentage text drawn when ShowPercent is set.
  QString PercentText() const;
  // The whole control as it paints, for checks without a screen.
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void paintTo(QPainter& p) const;
  void paintNow();

  TBevelStyle bevelStyle_ = TBevelStyle::bsLowered;
  int bevelWidth_ = 1;
  TColor startColor_ = 0xFF0000;
  TColor endColor_ = 255;
  TColor backColor_ = clBtnFace;
  int position_ = 0;
  int maxValue_ = 100;
  int step_ = 1;
  bool showPercent_ = true;
  // Channel bytes of StartColor and the signed differences end - start.
  int startR_ = 0, startG_ = 0, startB_ = 0xFF;
  int diffR_ = 255, diffG_ = 0, diffB_ = -255;
  void recomputeChannels();
};

}  // namespace mq
