/*
 * A caption widget that paints its text with one of four frame-counted animations, driven by a 40
 * ms timer. Setting the text or the style calls restart(), which rewinds the frame count and
 * reshuffles the random letter order. Advance() counts frames until Settled() reports the style
 * done, then stops the timer. paintTo() draws the current frame both for the widget and for
 * Render().
 */
#include "platform/TextAnim.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace mq {

namespace {
constexpr int kLetterFrames = 3;   // frames between two letters of taWind and taRandom
constexpr int kSlideFrames = 20;   // frames of a taAll or single-letter slide
}  // namespace

TTextAnimator::TTextAnimator(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(40);
  connect(&timer_, &QTimer::timeout, this, &TTextAnimator::Advance);
  // paintTo always fills the whole rect with color_ first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTextAnimator::SetText(const QString& text) {
  text_ = text;
  restart();
}

void TTextAnimator::SetStyle(TTextAnimStyle style) {
  style_ = style;
  restart();
}

void TTextAnimator::SetActive(bool on) {
  active_ = on;
  if (on && !Settled())
    timer_.start();
  else
    timer_.stop();
  update();
}

void TTextAnimator::SetColor(const QColor& c) {
  color_ = c;
  update();
}

void TTextAnimator::SetTextColor(const QColor& c) {
  textColor_ = c;
  update();
}

void TTextAnimator::restart() {
  frame_ = 0;
  order_.resize(size_t(text_.size()));
  std::iota(order_.begin(), order_.end(), 0);
  // Fisher-Yates shuffle of 0..n-1. order_[i] is letter i's rank, so for "abc" shuffled to
  // {2,0,1}, 'b' shows at frame 0, 'c' at 3 and 'a' at 6.
  for (size_t i = order_.size(); i > 1; --i)
    std::swap(order_[i - 1], order_[QRandomGenerator::global()->bounded(quint32(i))]);
  if (active_) timer_.start();
  update();
}

bool TTextAnimator::Settled() const {
  switch (style_) {
    case TTextAnimStyle::taAll: return frame_ >= kSlideFrames;
    case TTextAnimStyle::taWind:
    // The last letter starts at (n-1)*3 and slides for 20 frames. For five letters this settles at
    // frame 5*3+20 = 35.
    case TTextAnimStyle::taRandom: return frame_ >= int(text_.size()) * kLetterFrames + kSlideFrames;
    // A non-empty wave never settles, so its timer keeps running while active.
    case TTextAnimStyle::taWave: return text_.isEmpty();
  }
  return true;
}

void TTextAnimator::Advance() {
  if (!Settled()) ++frame_;
  // The timer stops once settled, except for taWave.
  if (Settled() && style_ != TTextAnimStyle::taWave) timer_.stop();
  update();
}

void TTextAnimator::paintTo(QPainter& p) const {
  p.fillRect(rect(), color_);
  if (text_.isEmpty()) return;
  p.setFont(font());
  p.setPen(textColor_);
  const QFontMetrics fm(font());
  const int total = fm.horizontalAdvance(text_);
  // Centred, but the text never starts less than 4 px from the left edge.
  const int x0 = std::max(4, (width() - total) / 2);
  const int base = (height() + fm.ascent() - fm.descent()) / 2;
  if (style_ == TTextAnimStyle::taAll) {
    const double t = std::min(1.0, frame_ / double(kSlideFrames));
    // x runs from -total (fully off the left) to x0. With total 100, x0 50 and frame 10: t = 0.5,
    // so x = -100 + 150*0.5 = -25.
    const int x = int(-total + (x0 + total) * t);
    p.drawText(x, base, text_);
    return;
  }
  int x = x0;
  for (qsizetype i = 0; i < text_.size(); ++i) {
    const QString ch = text_.mid(i, 1);
    const int w = fm.horizontalAdvance(ch);
    if (style_ == TTextAnimStyle::taWind) {
      const int start = int(i) * kLetterFrames;
      // Letter i starts at frame 3i and slides from the right edge to its place. For i = 2 at
      // frame 16: t = (16-6)/20 = 0.5, halfway. At t = 0 it is not drawn.
      const double t = std::clamp((frame_ - start) / double(kSlideFrames), 0.0, 1.0);
      if (t > 0) p.drawText(int(x + (width() - x) * (1.0 - t)), base, ch);
    } else if (style_ == TTextAnimStyle::taRandom) {
      if (frame_ >= order_[size_t(i)] * kLetterFrames) p.drawText(x, base, ch);
    } else {
      // The phase lags 2 frames per letter. The amplitude is height/8, at least 2 px.
      const double dy = std::sin((frame_ - i * 2) * 0.35) * std::max(2, height() / 8);
      p.drawText(x, int(base + dy), ch);
    }
    x += w;
  }
}

QImage TTextAnimator::Render() const {
  // At least 1x1, so a zero-size widget still renders a valid image.
  QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter p(&img);
  paintTo(p);
  return img;
}

void TTextAnimator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintTo(p);
}

}  // namespace mq
