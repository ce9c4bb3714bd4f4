#pragma once
// An 8-bit coverage mask of the picture's size: the region the region styles
// draw the new frame through. 0 is outside, 255 inside.
//
// Pixel rules (one place for all shapes): a pixel (x, y) belongs to a shape
// when its centre (x + 0.5, y + 0.5) does.
// - Rectangles (left, top, right, bottom) cover left <= x < right,
//   top <= y < bottom, with reversed edges exchanged first.
// - Polygons are filled by the non-zero winding rule; a centre exactly on an
//   edge belongs to the shape when the edge is crossed by the centre's row and
//   lies on its left side (left edges in, right edges out).
// - Rounded rectangles: the rectangle's pixels minus the corners cut off by
//   the corner ellipses (ew wide, eh high, each corner a quarter of an ellipse
//   whose box sits in that corner); a centre on the ellipse would count as
//   inside, though with integer corners and sizes none ever is. An
//   ellipse larger than the rectangle is clamped to its width and height, and
//   a negative size counts as 0.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

#include "transitions/styles/StyleRect.h"

namespace mq {

class CoverageMask {
 public:
  CoverageMask(int width, int height);

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool At(int x, int y) const { return bits_[size_t(y) * size_t(w_) + size_t(x)] != 0; }
  uint8_t* Row(int y) { return bits_.data() + size_t(y) * size_t(w_); }
  const uint8_t* Row(int y) const { return bits_.data() + size_t(y) * size_t(w_); }

  void Clear();
  // Resizes to width x height and clears, keeping the storage.
  void Reset(int width, int height);
  void AddRect(SRect r);
  // The union of many rectangles. Narrow ones (the column patterns) are
  // swept row by row through one template row instead of being filled one
  // short span at a time.
  void AddRects(const std::vector<SRect>& rects);
  void AddPolygon(const std::vector<QPoint>& points);
  void AddRoundRect(SRect r, int ew, int eh);

  // Combine with another mask of the same size.
  void Or(const CoverageMask& other);
  void And(const CoverageMask& other);
  void Xor(const CoverageMask& other);

  // Copies src's pixels onto dst wherever the mask is set.
  void CopyThrough(const QImage& src, QImage& dst) const;

 private:
  void FillSpan(int y, int x0, int x1);  // [x0, x1), clipped
  int w_, h_;
  std::vector<uint8_t> bits_;
};

}  // namespace mq
