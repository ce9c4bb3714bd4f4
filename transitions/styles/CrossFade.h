#pragma once
#include "transitions/StyleCatalogue.h"

namespace mq {

// Style 118: blends the old picture (already in display) toward the new frame.
void CrossFade(const StyleInput& in, QImage& display);

}  // namespace mq
