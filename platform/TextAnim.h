#pragma once
// TTextAnimator: a caption strip that draws its text with a small animation:
// taAll slides the whole text in from the left, taWind blows the letters in
// one after another from the right, taRandom lets the letters appear in a
// random order, taWave rolls a wave through the letters. The animation runs
// on a timer while Active; Advance() moves it one frame (tests call it
// directly instead of waiting for the timer).
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace mq {

enum class TTextAnimStyle { taAll, taWind, taRandom, taWave };

class TTextAnimator : public QWidget {
  Q_OBJECT
 public:
  explicit TTextAnimator(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void SetText(const QString& text);  // starts the animation again
  TTextAnimStyle Style() const { return style_; }
  void SetStyle(TTextAnimStyle style);
  bool Active() const { return active_; }
  void SetActive(bool on);
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  QColor TextColor() const { return textColor_; }
  void SetTextColor(const QColor& c);
  int FrameInterval() const { return timer_.interval(); }

  // One animation frame; the frame count since the text was set.
  void Advance();
  int Frame() const { return frame_; }
  // Whether every letter has arrived (taWave never settles).
  bool Settled() const;
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void restart();
  void paintTo(QPainter& p) const;

  QString text_;
  TTextAnimStyle style_ = TTextAnimStyle::taWind;
  bool active_ = false;
  QColor color_{0x75, 0x75, 0xFF};
  QColor textColor_{Qt::white};
  int frame_ = 0;
  std::vector<int> order_;  // taRandom: the frame at which each letter appears
  QTimer timer_;
};

}  // namespace mq
