/*
 * Paints a bevelled progress bar whose filled part shades from a start colour to an end colour,
 * with a percentage that stays readable. Setters store a value, refresh the cached channel bytes
 * when a colour changes, and call paintNow. paintTo builds the inside as an image column by column
 * and blends the text mask into it, choosing the ink for each column with ReadableInk. It then
 * copies only the inside to the painter. paintEvent and Render both go through paintTo, so an
 * off-screen render matches the screen.
 */
#include "platform/GradProgress.h"

#include "platform/Numbers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace mq {

namespace {

// Relative luminance of a colour, as contrast ratios are reckoned.
double Luminance(QRgb c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1, black gives 0, green counts most and blue least.
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

}  // namespace

double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour goes over the darker one, each offset by 0.05, so argument order does not
  // matter: black on white gives 1.05 / 0.05 = 21, and a colour on itself gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb ReadableInk(QRgb wanted, QRgb background) {
  if (ContrastRatio(wanted, background) >= kReadableContrast) return wanted;
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  // When black and white read equally well, black wins.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

TGradProgress::TGradProgress(QWidget* parent) : QWidget(parent) {
  // recomputeChannels runs last, so the cached channel bytes match the default colours.
  resize(150, 16);
  QFont f = font();
  f.setPointSize(10);
  f.setBold(false);
  f.setItalic(false);
  f.setUnderline(false);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  recomputeChannels();
}

void TGradProgress::recomputeChannels() {
  // TColor keeps red in the low byte, then green, then blue. The default start 0xFF0000 gives R 0,
  // G 0, B 255, and the end 255 gives R 255, so diffR is 255 and diffB is -255.
  startR_ = int(startColor_ & 0xFF);
  startG_ = int((startColor_ >> 8) & 0xFF);
  startB_ = int((startColor_ >> 16) & 0xFF);
  diffR_ = int(endColor_ & 0xFF) - startR_;
  diffG_ = int((endColor_ >> 8) & 0xFF) - startG_;
  diffB_ = int((endColor_ >> 16) & 0xFF) - startB_;
}

void TGradProgress::paintNow() {
  // A shown control is painted before this returns; a hidden one only has a paint queued.
  if (isVisible()) repaint();
  else update();
}

void TGradProgress::SetBevelStyle(TBevelStyle v) {
  if (v == bevelStyle_) return;
  bevelStyle_ = v;
  paintNow();
}

void TGradProgress::SetBevelWidth(int v) {
  v = std::clamp(v, 1, 10);
  if (v == bevelWidth_) return;
  // After clamping to 1..10, the width is kept only while two bevels fit in the control's width
  // less 4. At 150 pixels any width up to 10 is taken; at 16 pixels only widths up to 6 are. A
  // refused width still repaints with the old one.
  if (width() - 4 >= 2 * v) bevelWidth_ = v;
  paintNow();
}

void TGradProgress::SetStartColor(TColor v) {
  if (v == startColor_) return;
  startColor_ = v;
  recomputeChannels();
  paintNow();
}

void TGradProgress::SetEndColor(TColor v) {
  if (v == endColor_) return;
  endColor_ = v;
  recomputeChannels();
  paintNow();
}

void TGradProgress::SetBackColor(TColor v) {
  if (v == backColor_) return;
  backColor_ = v;
  paintNow();
}

void TGradProgress::SetPosition(int v) {
  // Values outside 0..MaxValue are ignored, not clamped.
  if (v == position_ || v > maxValue_ || v < 0) return;
  position_ = v;
  paintNow();
}

void TGradProgress::SetMaxValue(int v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  // Position is pulled down so it never exceeds the new maximum.
  if (v < position_) position_ = v;
  paintNow();
}

void TGradProgress::SetShowPercent(bool v) {
  if (v == showPercent_) return;
  showPercent_ = v;
  paintNow();
}

int TGradProgress::FilledWidth() const {
  if (maxValue_ == 0) return -1;
  // Position 50 of 100 on a 150-pixel control gives 75 pixels.
  return int(Round(double(position_) * width() / maxValue_));
}

QString TGradProgress::PercentText() const {
  const int a = FilledWidth();
  // The percentage is taken from filled pixels, not from position over maximum, so it matches what
  // is drawn: 75 of 150 pixels gives 50%. A fill of -1 or 0 gives 0%.
  const int pct = (width() <= 0 || a <= 0) ? 0 : int(Round(double(a) * 100.0 / width()));
  return QString::number(pct) + u'%';
}

void TGradProgress::paintTo(QPainter& p) const {
  const int w = width(), h = height(), bw = bevelWidth_;
  if (w <= 0 || h <= 0) return;
  // Bevel: lines as the platform drew them, each without its end point.
  const QColor first = bevelStyle_ == TBevelStyle::bsRaised ? QColor(Qt::white) : ToQColor(clGray);
  const QColor second = bevelStyle_ == TBevelStyle::bsRaised ? ToQColor(clGray) : QColor(Qt::white);
  auto span = [&p](int x0, int y0, int x1, int y1, const QColor& c) {  // inclusive corners
    if (x1 >= x0 && y1 >= y0) p.fillRect(QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), c);
  };
  // Rings 0 through bw are drawn, so a bevel width of 1 draws two pixel rings.
  for (int i = 0; i <= bw; ++i) {
    span(i, i, w - i - 1, i, first);  // (i,i) -> (w-i,i)
    span(i, i, i, h - i - 1, first);  // (i,i) -> (i,h-i)
  }
  // The second colour goes along the right and bottom after the first, so it covers the corners
  // where both meet.
  for (int i = 0; i <= bw; ++i) {
    span(w - i, i, w - i, h - i, second);  // (w-i,h-i) -> (w-i,i-1)
    span(i, h - i, w - i, h - i, second);  // (w-i,h-i) -> (i-1,h-i)
  }
  const int a = FilledWidth();
  const int left = bw + 1, top = bw + 1, right = w - bw, bottom = h - bw;
  if (right <= left || bottom <= top) return;  // a bevel wider than the bar leaves no inside
  // The image starts at the origin so its x and y equal widget coordinates; only the inside rows
  // are filled and later copied.
  QImage off(right, bottom, QImage::Format_RGB32);
  const QRgb back = ToQColor(backColor_).rgb();
  // A fill of -1 (MaxValue 0) colours no column; a fill wider than the inside is cut at its last
  // column.
  const int lastFilled = std::min(a, right - 1);
  for (int x = 0; x < right; ++x) {
    QRgb c = back;
    if (x <= lastFilled) {
      if (a == 0) {
        c = qRgb(startR_, startG_, startB_);
      } else {
        // Each channel runs from start at column 0 to end at column a: red going from 0 to 255
        // over a 100-pixel fill gives red 51 at column 20.
        c = qRgb(startR_ + int(Round(double(diffR_) * x / a)), startG_ + int(Round(double(diffG_) * x / a)),
                 startB_ + int(Round(double(diffB_) * x / a)));
      }
    }
    // Every row of a column gets the same colour, which lets the text inking read one row per
    // column.
    for (int y = top; y < bottom; ++y) reinterpret_cast<QRgb*>(off.scanLine(y))[x] = c;
  }
  if (showPercent_) {
    // The text is drawn as a mask, then inked column by column: in the
    // font's colour where that reads on the column's colour, else in black
    // or white, whichever reads better. So the percentage stays readable on
    // a light back colour, a light end of the gradient, and across the
    // fill's edge.
    QImage mask(off.size(), QImage::Format_ARGB32_Premultiplied);
    // Only the text's coverage ends up in the alpha channel; the pen colour itself is never used.
    mask.fill(Qt::transparent);
    {
      QPainter tp(&mask);
      tp.setFont(font());
      tp.setPen(Qt::white);
      tp.drawText(QRect(left, top, right - left, bottom - top), Qt::AlignCenter | Qt::TextSingleLine, PercentText());
    }
    const QRgb fontInk = palette().color(QPalette::WindowText).rgb();
    for (int x = left; x < right; ++x) {
      const QRgb under = reinterpret_cast<const QRgb*>(off.constScanLine(top))[x];
      const QRgb ink = ReadableInk(fontInk, under);
      for (int y = top; y < bottom; ++y) {
        const int a = qAlpha(reinterpret_cast<const QRgb*>(mask.constScanLine(y))[x]);
        if (a == 0) continue;
        QRgb& px = reinterpret_cast<QRgb*>(off.scanLine(y))[x];
        // This is an alpha blend with rounding: coverage 255 gives the ink, and coverage 128
        // moving 0 toward 255 gives 128.
        auto mix = [a](int from, int to) { return (from * (255 - a) + to * a + 127) / 255; };
        px = qRgb(mix(qRed(px), qRed(ink)), mix(qGreen(px), qGreen(ink)), mix(qBlue(px), qBlue(ink)));
      }
    }
  }
  // Only the inside is copied, so the bevel stays as drawn.
  p.drawImage(QPoint(left, top), off, QRect(left, top, right - left, bottom - top));
}

QImage TGradProgress::Render() const {
  // The image is at least 1 by 1 so it is never null, and the window colour stands wherever
  // paintTo draws nothing, as when the bevel leaves no inside.
  QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  img.fill(palette().color(QPalette::Window));
  QPainter p(&img);
  paintTo(p);
  return img;
}

void TGradProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintTo(p);
}

}  // namespace mq
