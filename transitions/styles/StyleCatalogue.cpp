#include "transitions/StyleCatalogue.h"

#include "platform/Numbers.h"
#include "transitions/styles/CopyStyles.h"
#include "transitions/styles/CoverageMask.h"
#include "transitions/styles/CrossFade.h"
#include "transitions/styles/RegionStyles.h"
#include "transitions/styles/Rotation.h"
#include "transitions/styles/StretchCopy.h"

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

namespace {

QRect Clipped(SRect r, int w, int h) { return r.ClippedTo(w, h).ToQRect(); }

}  // namespace

StyleResult RunCatalogueStyle(int style, const StyleInput& in, QImage& display) {
  StyleResult res;
  const int W = in.g.W, H = in.g.H;
  res.invalidate = QRect(0, 0, W, H);
  if (style < 1 || style > 127) return res;
  // Pixels are only touched strictly inside the transition: at 0 the display
  // keeps the old picture, at 100 the pipeline draws the whole new frame.
  const bool draw = in.progress > 0 && in.progress < 100 && W > 0 && H > 0 &&
                    display.width() >= W && display.height() >= H && in.newFrame.width() >= W &&
                    in.newFrame.height() >= H && display.depth() == 32 && in.newFrame.depth() == 32;

  if (IsCopyStyle(style)) {
    const std::vector<CopyOp> ops = PlanCopies(style, in.g);
    if (ops.empty()) return res;
    for (size_t i = 0; i < ops.size(); ++i) {
      const bool last = i + 1 == ops.size();
      // No copy at all at progress 0: earlier copies would leave new pixels
      // on a frame that must show the old picture.
      if (draw) StretchCopy(in.newFrame, ops[i].src, display, ops[i].dst);
      if (!last && in.progress > 0) res.earlyInvalidations.push_back(Clipped(ops[i].dst, W, H));
    }
    res.invalidate = Clipped(ops.back().dst, W, H);
    // The last frame is the whole new picture, drawn by the pipeline; on a
    // tiny picture the last copy's rectangle can be empty (style 54 on 1 x 1),
    // so the whole picture is invalidated.
    if (in.progress >= 100) {
      res.earlyInvalidations.clear();
      res.invalidate = QRect(0, 0, W, H);
    }
    return res;
  }
  if (!draw) return res;
  if (style == 118) {
    CrossFade(in, display);
    return res;
  }
  if (style >= 119 && style <= 122) {
    Rotate(style, in, display);
    return res;
  }
  if (style == 127) {
    DrawRandomSquares(in, display);
    return res;
  }
  if (IsRegionStyle(style)) {
    thread_local CoverageMask mask(0, 0);  // storage kept from frame to frame
    mask.Reset(W, H);
    BuildRegion(style, in, mask);
    mask.CopyThrough(in.newFrame, display);
  }
  return res;
}

}  // namespace mq
