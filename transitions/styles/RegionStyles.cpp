/*
 * Builds the coverage regions for styles 58..117 and 123..127, and draws style 127 straight onto
 * the display. BuildRegion picks rounded rectangles, triangles or one of three strip generators
 * for each style. Each generator writes a horizontal pattern through the Rows adaptor and reuses
 * the same template with the axes swapped through Cols, then passes all its rectangles to the mask
 * in one AddRects call. The random shapes take their numbers from the caller's IRandom, so the
 * order of the draws fixes the picture. Style 127 shares RandomSquareCells between the mask path
 * and the direct copy, so both give the same pixels.
 */
#include "transitions/styles/RegionStyles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Numbers.h"
#include "platform/ParallelBands.h"

namespace mq {
namespace {

void AddTriangle(CoverageMask& m, QPoint a, QPoint b, QPoint c) { m.AddPolygon({a, b, c}); }

// The row pattern of the interlaced strips along one axis; `rect` turns
// (along-from, across-from, along-to, across-to) into a mask rectangle, so
// the column pattern is the same code with the axes exchanged. W is the
// extent along the bands, H across them.
template <typename Rect>
void StripPattern(std::vector<SRect>& out, int W, int H, int a, int n, int k, Rect rect) {
  // Once a passes W, the second phase fills the full strips and grows the in-between rows from a -
  // W. Example: W = 100, a = 140, k = 1 gives in-between rows covering 60..100.
  const bool second = a > W;
  for (int i = second ? 5 : 0; i < H + 5; i += 10) {
    if (second) {
      out.push_back(rect(0, i - 5, W, i));
      if (k == 1 || k == 4) out.push_back(rect(2 * W - a, i, W, i + 5));
      if (k == 2 || k == 5) out.push_back(rect(0, i, a - W, i + 5));
    } else {
      // Within n of the far edge the strips snap to the full extent: W = 100, a = 92, n = 10 gives
      // e = 100.
      const int e = a + n > W ? W : a;
      if (k == 1 || k == 5) out.push_back(rect(W - e, i, W, i + 5));
      if (k == 2 || k == 4) out.push_back(rect(0, i, e, i + 5));
      if (k == 3) {
        out.push_back(rect(W - e, i, W, i + 5));
        out.push_back(rect(0, i + 5, e, i + 10));
      }
    }
  }
}

// Rows keeps the order it is given. Cols receives (y, x) pairs from the swapped call and returns
// them in x, y order.
SRect Rows(int x0, int y0, int x1, int y1) { return {x0, y0, x1, y1}; }
SRect Cols(int y0, int x0, int y1, int x1) { return {x0, y0, x1, y1}; }

template <typename Rect>
void RaggedPattern(std::vector<SRect>& out, int W, int H, int X, int k, IRandom& rng, Rect rect) {
  // The jitter range is a seventh of the extent while the edge is moving and zero once X reaches
  // W, so the final strips are straight.
  const int J = X < W ? W / 7 : 0;
  for (int r = 0; r < H; r += 5) {
    // Each strip runs H % 5 rows past its 5-row slot. With H = 103 the last strip (r = 100) ends
    // at 108 and covers the bottom rows.
    const int b = r + 5 + H % 5;
    // Every kind makes two draws per strip, and kinds 3 and 4 make two more, in this order.
    const int r1 = rng.Random(J), r2 = rng.Random(J);
    switch (k) {
      case 1: out.push_back(rect(W - X + r1 - r2, r, W, b)); break;
      case 2: out.push_back(rect(0, r, X + r1 - r2, b)); break;
      case 3: {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        // Kind 3 grows both halves out from the centre and kind 4 grows in from both edges, each
        // by about X / 2.
        out.push_back(rect((W - X + r1 - r2) / 2, r, W / 2, b));
        out.push_back(rect(W / 2, r, (W + X + r3 - r4) / 2, b));
        break;
      }
      case 4: {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        out.push_back(rect(W - (X + r1 - r2) / 2, r, W, b));
        out.push_back(rect(0, r, (X + r3 - r4) / 2, b));
        break;
      }
    }
  }
}

template <typename Rect>
void BarPattern(std::vector<SRect>& out, int W, int H, int X, int k, IRandom& rng, Rect rect) {
  // For W = 1000 this gives e = 100, f = 5, mm = 20 and t = 15: bars f pixels wide scatter up to
  // mm bars beyond the edge at X. Rows step by f / 2, so bars overlap.
  const int e = X < W ? W / 10 : 0;
  const int f = std::max(e / 20, 2);
  const int mm = e / f;
  const int t = ((3 * e) / f) / 4;
  const int stepR = std::max(f / 2, 1);
  for (int r = 0; r < H; r += stepR) {
    if (k == 1) out.push_back(rect(W - X, r, W, r + f));
    else out.push_back(rect(0, r, X, r + f));
    // Bars farther than t are kept only when the draw is 0, nearer ones when it is 0 or 1, so the
    // scatter thins with distance. A draw is made for every i either way.
    for (int i = mm; i >= 1; --i) {
      const int q = rng.Random(i);
      if (!(i <= t ? q <= 1 : q == 0)) continue;
      if (k == 1) out.push_back(rect(W - X - i * f, r, W - X - i * f + f, r + f));
      else out.push_back(rect(X + i * f - f, r, X + i * f, r + f));
    }
  }
}

}  // namespace

// Styles 118..122 lie between the two ranges and are not region styles.
bool IsRegionStyle(int style) { return (style >= 58 && style <= 117) || (style >= 123 && style <= 127); }

// A zero kind skips that axis. The rectangles of both axes go into one list, so the mask receives
// their union.
void AddInterlacedStrips(CoverageMask& m, const FrameGeometry& g, int xa, int ya, int n, int kx, int ky) {
  std::vector<SRect> out;
  if (kx != 0) StripPattern(out, g.W, g.H, xa, n, kx, Rows);
  if (ky != 0) StripPattern(out, g.H, g.W, ya, n, ky, Cols);
  m.AddRects(out);
}

void AddRandomStrips(CoverageMask& m, const FrameGeometry& g, int kx, int ky, IRandom& rng) {
  std::vector<SRect> out;
  if (kx != 0) RaggedPattern(out, g.W, g.H, g.X, kx, rng, Rows);
  if (ky != 0) RaggedPattern(out, g.H, g.W, g.Y, ky, rng, Cols);
  m.AddRects(out);
}

void AddRandomBars(CoverageMask& m, const FrameGeometry& g, int kx, int ky, IRandom& rng) {
  std::vector<SRect> out;
  if (kx != 0) BarPattern(out, g.W, g.H, g.X, kx, rng, Rows);
  if (ky != 0) BarPattern(out, g.H, g.W, g.Y, ky, rng, Cols);
  m.AddRects(out);
}

namespace {

// The squares of style 127 sit on a grid of pitch d and are 2d wide, so
// their union is made of whole d x d cells: cell (i, j) is covered when a
// square was drawn at any of the grid points (i, j), (i + 1, j), (i, j + 1)
// and (i + 1, j + 1). The draws are made in the documented order.
struct SquareCells {
  // d is the pitch in pixels. cols and rows count cells, rounded up, so the last partial cell
  // reaches the picture's edge.
  int d = 1, cols = 0, rows = 0;
  std::vector<uint8_t> covered;  // rows x cols
};

SquareCells RandomSquareCells(const FrameGeometry& g, int p, IRandom& rng) {
  SquareCells c;
  // The pitch grows with progress. At 640 x 480 and p = 30, d = 9 + 3 = 12, giving 54 columns and
  // 40 rows.
  c.d = std::max(std::min(g.W, g.H) / 50 + p / 10, 1);
  c.cols = g.W > 0 ? (g.W + c.d - 1) / c.d : 0;
  c.rows = g.H > 0 ? (g.H + c.d - 1) / c.d : 0;
  // The extra row and column of grid points stay 0, so cells on the right and bottom edges can
  // read their neighbours.
  std::vector<uint8_t> point(size_t(c.cols + 1) * size_t(c.rows + 1), 0);
  auto at = [&](int i, int j) -> uint8_t& { return point[size_t(j) * size_t(c.cols + 1) + size_t(i)]; };
  // Draws run column by column (i outer, j inner); this order decides which point gets which
  // number.
  for (int i = 0; i < c.cols; ++i)
    for (int j = 0; j < c.rows; ++j) at(i, j) = rng.Random(100) < p ? 1 : 0;
  c.covered.assign(size_t(c.cols) * size_t(c.rows), 0);
  for (int j = 0; j < c.rows; ++j)
    for (int i = 0; i < c.cols; ++i)
      c.covered[size_t(j) * size_t(c.cols) + size_t(i)] = at(i, j) | at(i + 1, j) | at(i, j + 1) | at(i + 1, j + 1);
  return c;
}

// Calls span(y, x0, x1) for every covered run of pixels in rows y0..y1-1 of
// the cell rows j0..j1-1.
template <typename Span>
void ForSquareSpans(const SquareCells& c, int W, int H, int j0, int j1, Span span) {
  for (int j = j0; j < j1; ++j) {
    const uint8_t* row = c.covered.data() + size_t(j) * size_t(c.cols);
    const int y0 = j * c.d, y1 = std::min(H, y0 + c.d);
    // Adjacent covered cells merge into one span. Spans are clipped to W and H, so edge cells
    // don't overrun.
    for (int i = 0; i < c.cols;) {
      if (!row[i]) {
        ++i;
        continue;
      }
      int e = i;
      while (e < c.cols && row[e]) ++e;
      const int x0 = i * c.d, x1 = std::min(W, e * c.d);
      for (int y = y0; y < y1; ++y) span(y, x0, x1);
      i = e;
    }
  }
}

}  // namespace

void AddRandomSquares(CoverageMask& m, const FrameGeometry& g, int p, IRandom& rng) {
  const SquareCells c = RandomSquareCells(g, p, rng);
  // The region is also clipped to the mask's size, because Row(y) is indexed directly.
  const int W = std::min(g.W, m.Width()), H = std::min(g.H, m.Height());
  ForSquareSpans(c, W, H, 0, c.rows, [&](int y, int x0, int x1) {
    if (y < H && x0 < x1) std::memset(m.Row(y) + x0, 0xFF, size_t(x1 - x0));
  });
}

void DrawRandomSquares(const StyleInput& in, QImage& display) {
  const SquareCells c = RandomSquareCells(in.g, in.progress, in.rng);
  const int W = std::min({in.g.W, display.width(), in.newFrame.width()});
  const int H = std::min({in.g.H, display.height(), in.newFrame.height()});
  // Detached once here: scanLine in the bands would detach at every call.
  uchar* dst = display.bits();
  const qsizetype dstLine = display.bytesPerLine();
  // Each band owns whole cell rows, which map to disjoint pixel rows, so no two bands write the
  // same line. 32 / d cell rows is about 32 pixel rows.
  ParallelBands(c.rows, std::max(1, 32 / c.d), [&](int j0, int j1) {
    ForSquareSpans(c, W, H, j0, j1, [&](int y, int x0, int x1) {
      if (y >= H || x0 >= x1) return;
      // Four bytes are copied per pixel, so both images must hold 32-bit pixels.
      std::memcpy(reinterpret_cast<uint32_t*>(dst + y * dstLine) + x0,
                  reinterpret_cast<const uint32_t*>(in.newFrame.constScanLine(y)) + x0, size_t(x1 - x0) * 4);
    });
  });
}

void BuildRegion(int s, const StyleInput& in, CoverageMask& m) {
  const FrameGeometry& g = in.g;
  const int W = g.W, H = g.H, X = g.X, Y = g.Y, N = g.N;
  IRandom& rng = in.rng;
  // Strip kinds of 60..64 / 71..75 (one axis) and 86..98 (both axes).
  struct Kinds {
    int kx, ky;
  };
  // kBoth is indexed by style - 86 and kRagged by style - 100. kOne gives the one-axis kinds for
  // 60..63 and 71..74.
  static constexpr Kinds kBoth[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {4, 4}, {4, 5}, {5, 4},
                                    {5, 5}, {1, 3}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
  static constexpr int kOne[] = {1, 2, 4, 5};
  static constexpr Kinds kRagged[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 3},
                                      {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 4}};
  switch (s) {
    // The right edge at 2X with radii of 2W makes a curved front that sweeps across; it reaches
    // the right edge at X = W / 2.
    case 58: m.AddRoundRect({-2 * W, -5, 2 * X, H + 5}, 2 * W, 2 * W); return;
    case 59: m.AddRoundRect({W - 2 * X, -5, 3 * W, H + 5}, 2 * W, 2 * W); return;
    case 60: case 61: case 62: case 63: AddInterlacedStrips(m, g, 2 * X, 0, N, kOne[s - 60], 0); return;
    case 64: AddInterlacedStrips(m, g, X, 0, 0, 3, 0); return;
    case 65: case 66: case 67: case 68: AddRandomStrips(m, g, s - 64, 0, rng); return;
    case 69: m.AddRoundRect({-5, -2 * H, W + 5, 2 * Y}, 2 * H, 2 * H); return;
    case 70: m.AddRoundRect({-5, H - 2 * Y, W + 5, 3 * H}, 2 * H, 2 * H); return;
    case 71: case 72: case 73: case 74: AddInterlacedStrips(m, g, 0, 2 * Y, N, 0, kOne[s - 71]); return;
    case 75: AddInterlacedStrips(m, g, 0, Y, 0, 0, 3); return;
    case 76: case 77: case 78: case 79: AddRandomStrips(m, g, 0, s - 75, rng); return;
    case 80: m.AddRoundRect({-2 * W, -2 * H, 2 * X, 2 * Y}, 2 * W, 2 * H); return;
    case 81: m.AddRoundRect({W - 2 * X, -2 * H, 3 * W, 2 * Y}, 2 * W, 2 * H); return;
    case 82: m.AddRoundRect({-2 * W, H - 2 * Y, 2 * X, 3 * H}, 2 * W, 2 * H); return;
    case 83: m.AddRoundRect({W - 2 * X, H - 2 * Y, 3 * W, 3 * H}, 2 * H, 2 * H); return;
    case 84:
      m.AddRoundRect({W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y}, (9 * X) / 5, (9 * Y) / 5);
      return;
    case 85: {
      // The full frame is XORed with a rounded hole that shrinks as X grows. The thread_local mask
      // keeps its storage from frame to frame.
      thread_local CoverageMask hole(0, 0);
      hole.Reset(W, H);
      hole.AddRoundRect({X - W / 2, Y - H / 2, (3 * W) / 2 - X, (3 * H) / 2 - Y}, (9 * (W - X)) / 5,
                        (9 * (H - Y)) / 5);
      m.AddRect({0, 0, W, H});
      m.Xor(hole);
      return;
    }
    case 99: {
      thread_local CoverageMask other(0, 0);
      other.Reset(W, H);
      // Only the pixels covered by both patterns, kinds (1, 1) and (2, 2), remain.
      AddInterlacedStrips(m, g, 2 * X, 2 * Y, N, 1, 1);
      AddInterlacedStrips(other, g, 2 * X, 2 * Y, N, 2, 2);
      m.And(other);
      return;
    }
    case 110: AddTriangle(m, {0, 0}, {2 * X, 0}, {0, 2 * Y}); return;
    case 111: AddTriangle(m, {W, 0}, {W - 2 * X, 0}, {W, 2 * Y}); return;
    case 112: AddTriangle(m, {0, H}, {2 * X, H}, {0, H - 2 * Y}); return;
    case 113: AddTriangle(m, {W, H}, {W - 2 * X, H}, {W, H - 2 * Y}); return;
    case 114:
      AddTriangle(m, {0, H}, {0, 0}, {X, H});
      AddTriangle(m, {W, H}, {W, 0}, {W - X, 0});
      return;
    case 115:
      AddTriangle(m, {W, 0}, {0, 0}, {W, Y});
      AddTriangle(m, {W, H}, {0, H}, {0, H - Y});
      return;
    case 116: {
      const QPoint c(W / 2, H / 2);
      AddTriangle(m, c, {0, H}, {0, H - Y});
      AddTriangle(m, {0, 0}, {X, 0}, c);
      AddTriangle(m, {W - X, H}, c, {W, H});
      AddTriangle(m, c, {W, 0}, {W, Y});
      return;
    }
    case 117: {
      // v scales the leg by H / W, so each triangle keeps the frame's proportions: W = 800, H =
      // 600, X = 400 gives sx = 80 and v = 60.
      const int sx = X / 5;
      const int v = W > 0 ? MulDiv(sx, H, W) : 0;
      for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
          const int x0 = (j * W) / 10, y0 = (i * H) / 10;
          AddTriangle(m, {x0, y0}, {x0 + sx, y0}, {x0, y0 + v});
        }
      return;
    }
    case 123: AddRandomBars(m, g, 1, 0, rng); return;
    case 124: AddRandomBars(m, g, 2, 0, rng); return;
    case 125: AddRandomBars(m, g, 0, 1, rng); return;
    case 126: AddRandomBars(m, g, 0, 2, rng); return;
    case 127: AddRandomSquares(m, g, in.progress, rng); return;
  }
  // Styles 94..98, whose kinds include 3, start from X and Y instead of 2X and 2Y. Style 98 also
  // passes n = 0, so its strips never snap early.
  if (s >= 86 && s <= 98) {
    const Kinds k = kBoth[s - 86];
    const bool comb = s >= 94;
    const int xa = comb ? X : 2 * X, ya = comb ? Y : 2 * Y;
    AddInterlacedStrips(m, g, xa, ya, s == 98 ? 0 : N, k.kx, k.ky);
    return;
  }
  // A style that matches none of the cases leaves the mask as it was given.
  if (s >= 100 && s <= 109) {
    const Kinds k = kRagged[s - 100];
    AddRandomStrips(m, g, k.kx, k.ky, rng);
  }
}

}  // namespace mq
