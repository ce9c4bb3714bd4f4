#pragma once
// Rectangles as the catalogue writes them: (left, top, right, bottom), right
// and bottom exclusive, possibly with left > right or top > bottom.
#include <QRect>
#include <algorithm>

namespace mq {

struct SRect {
  int l = 0, t = 0, r = 0, b = 0;

  // The same pixels with the edges in order.
  SRect Normalized() const { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }
  // x <-> y, used to derive the vertical styles from the horizontal ones.
  SRect Transposed() const { return {t, l, b, r}; }
  bool Empty() const { return l == r || t == b; }
  // The normalized rectangle clipped to (0, 0, w, h); empty when outside.
  SRect ClippedTo(int w, int h) const {
    SRect n = Normalized();
    n.l = std::clamp(n.l, 0, w);
    n.r = std::clamp(n.r, 0, w);
    n.t = std::clamp(n.t, 0, h);
    n.b = std::clamp(n.b, 0, h);
    return n;
  }
  QRect ToQRect() const {
    const SRect n = Normalized();
    return QRect(n.l, n.t, n.r - n.l, n.b - n.t);
  }
  bool operator==(const SRect&) const = default;
};

}  // namespace mq
