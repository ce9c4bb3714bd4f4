#include "transitions/StyleCatalogue.h"

#include "platform/Numbers.h"
#include "transitions/styles/CrossFade.h"

namespace mq {

FrameGeometry FrameGeometry::Compute(int width, int height, int progress, int step) {
  FrameGeometry g;
  g.W = width;
  g.H = height;
  if (width >= height) {
    g.X = MulDiv(width, progress, 100);
    g.Y = width ? MulDiv(g.X, height, width) : 0;
    g.N = MulDiv(width, step, 90);
  } else {
    g.Y = MulDiv(height, progress, 100);
    g.X = height ? MulDiv(g.Y, width, height) : 0;
    g.N = MulDiv(height, step, 90);
  }
  return g;
}

StyleResult RunCatalogueStyle(int style, const StyleInput& in, QImage& display) {
  StyleResult r;
  r.invalidate = QRect(0, 0, in.g.W, in.g.H);
  if (in.progress <= 0) return r;
  if (style == 118) {
    if (in.progress < 100) CrossFade(in, display);
    return r;
  }
  return r;
}

}  // namespace mq
