#pragma once
// Styles 58..117 and 123..127: the region the new frame is drawn through.
#include "transitions/StyleCatalogue.h"
#include "transitions/styles/CoverageMask.h"

namespace mq {

bool IsRegionStyle(int style);

// Fills mask (cleared on entry, the picture's size) with the style's region.
// The random shapes draw their numbers from in.rng in the documented order.
void BuildRegion(int style, const StyleInput& in, CoverageMask& mask);

// The shapes, exposed for the region styles and their tests.
void AddInterlacedStrips(CoverageMask& m, const FrameGeometry& g, int xa, int ya, int n, int kx, int ky);
void AddRandomStrips(CoverageMask& m, const FrameGeometry& g, int kx, int ky, IRandom& rng);
void AddRandomBars(CoverageMask& m, const FrameGeometry& g, int kx, int ky, IRandom& rng);
void AddRandomSquares(CoverageMask& m, const FrameGeometry& g, int progress, IRandom& rng);

// Style 127 straight onto the display: the squares' pixels of the new frame,
// with the same draws and pixels as AddRandomSquares and a masked copy.
void DrawRandomSquares(const StyleInput& in, QImage& display);

}  // namespace mq
