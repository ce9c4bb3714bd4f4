#pragma once
// The plain (unfiltered) stretching copy the copy styles are built on.
//
// Pixel rule: the destination rectangle is taken with its edges in order; a
// destination pixel i (counted from that left edge, 0..dw-1) takes the source
// column sl + floor((2i + 1) * sw / (2 dw)), i.e. the source pixel under its
// centre, and the same for rows. When exactly one of the two rectangles is
// given with left > right (top > bottom) the columns (rows) are mirrored:
// pixel i takes the column counted the same way from the source's right edge.
// Destination pixels outside the display are clipped; destination pixels
// whose source pixel lies outside the source image are left unchanged. A copy
// from or to an empty rectangle does nothing.
#include <QImage>

#include "transitions/styles/StyleRect.h"

namespace mq {

void StretchCopy(const QImage& src, SRect srcRect, QImage& dst, SRect dstRect);

}  // namespace mq
