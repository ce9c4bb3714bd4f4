#pragma once
// How a list's rows look on screen: the rows are painted into an image and
// each row's text is measured as the pixels that stand out from the row's
// own background.
#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QRect>
#include <cstdlib>

namespace mqtest {

struct RowLook {
  QRgb background = 0;  // the row's most frequent colour
  int ink = 0;          // pixels that differ clearly from it
};

inline RowLook LookOfRow(const QImage& shot, const QRect& r) {
  QHash<QRgb, int> counts;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) & 0xFFFFFF];
  RowLook look;
  int best = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > best) {
      best = it.value();
      look.background = it.key();
    }
  const auto differs = [&](QRgb p) {
    return std::abs(qRed(p) - qRed(look.background)) + std::abs(qGreen(p) - qGreen(look.background)) +
               std::abs(qBlue(p) - qBlue(look.background)) > 150;
  };
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) look.ink += differs(shot.pixel(x, y)) ? 1 : 0;
  return look;
}

// The look of the first column's cell of a row (inside its grid lines).
inline RowLook LookOfCell(QAbstractItemView* view, const QModelIndex& index) {
  const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return LookOfRow(shot, view->visualRect(index).adjusted(2, 2, -2, -2));
}

}  // namespace mqtest
