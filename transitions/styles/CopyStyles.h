#pragma once
// Styles 1..57: one to four stretching copies of the new frame.
#include <vector>

#include "transitions/StyleCatalogue.h"
#include "transitions/styles/StyleRect.h"

namespace mq {

struct CopyOp {
  SRect dst;            // A, on the display
  SRect src;            // B, on the new frame
  bool mirror = false;  // mirrored strip: src is clipped to the frame, dst edges already exchanged
};

bool IsCopyStyle(int style);

// The copies of one frame in the order they are made; the last one is the
// finishing copy. Empty for styles that are not copy styles.
std::vector<CopyOp> PlanCopies(int style, const FrameGeometry& g);

}  // namespace mq
