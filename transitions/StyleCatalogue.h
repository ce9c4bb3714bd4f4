#pragma once
// The meeting point of the transition control's frame pipeline and the style
// catalogue. The pipeline (UpdateDisplay) draws the old frame, fires its
// events, computes the geometry, handles style 0 and styles above 127, and
// draws the whole new frame at progress 100; every other style's own drawing
// goes through RunCatalogueStyle. All bitmaps are QImage::Format_RGB32 of the
// picture's size.
#include <QImage>
#include <QRect>
#include <vector>

namespace mq {

// random(n): uniform in 0..n-1, 0 when n <= 0. Injectable for tests.
class IRandom {
 public:
  virtual ~IRandom() = default;
  virtual int Random(int n) = 0;
};

// W, H: the new frame's size; X, Y: the effect's extents at progress p;
// N: the strip snap distance.
struct FrameGeometry {
  int W = 0, H = 0, X = 0, Y = 0, N = 0;
  static FrameGeometry Compute(int width, int height, int progress, int step);
};

struct StyleInput {
  const QImage& oldFrame;
  const QImage& newFrame;
  int progress;  // 0..100
  int step;      // 1..100
  FrameGeometry g;
  IRandom& rng;
};

struct StyleResult {
  QRect invalidate;                     // rectangle A for the copy styles, else the whole picture
  std::vector<QRect> earlyInvalidations;  // destinations of copies made before the last one
};

// Styles 1..127: the style's own part and, when 0 < progress < 100, its finish
// (A <- B for the copy styles, the new frame through the region for the region
// styles, nothing more for the cross-fade and rotations, which draw directly).
// display holds the old frame on entry. At progress 0 nothing is drawn.
StyleResult RunCatalogueStyle(int style, const StyleInput& in, QImage& display);

}  // namespace mq
