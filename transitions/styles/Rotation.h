#pragma once
// Styles 119..122: the new picture turned into place about a pivot just
// outside one corner.
#include "transitions/StyleCatalogue.h"

namespace mq {

// Pivot of a rotation style: 119 (-1, -1), 120 (-1, H), 121 (W, -1), 122 (W, H).
void RotationPivot(int style, int W, int H, int& cx, int& cy);

// Replaces every display pixel whose turned source position lies inside the
// new frame. The products of each row's and each column's offset with the
// cosine and sine are computed once in long double; along a row the sums are
// stepped in fixed point and redone in long double wherever they come near a
// half, so every pixel rounds as the all-long-double computation does.
void Rotate(int style, const StyleInput& in, QImage& display);

}  // namespace mq
