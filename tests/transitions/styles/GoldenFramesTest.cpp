// Golden frames: an independent per-pixel model of the catalogue, written
// from the style tables, against the library's frames. The new picture names
// each pixel's position in its colour, so the source of every display pixel
// is read back and compared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "StyleTestSupport.h"

using namespace mq;
using namespace mqtest;

namespace {

using Src = std::optional<QPoint>;

// Rectangle as left, top, right and bottom edges. The edges may come in either order, and a
// reversed pair is how a copy asks for a mirrored image.
struct R {
  int l, t, r, b;
};

// Sorts each pair of edges so that a reversed rectangle covers the same pixels as its sorted form.
// The right and bottom edges are exclusive: R{5, 0, 2, 3} covers columns 2 to 4 and rows 0 to 2.
bool Inside(const R& q, int x, int y) {
  const int l = std::min(q.l, q.r), r = std::max(q.l, q.r);
  const int t = std::min(q.t, q.b), b = std::max(q.t, q.b);
  return x >= l && x < r && y >= t && y < b;
}

// ---- copy styles ----

struct Copy {
  // a is where the pixels land on the display and b is the area of the new picture they come from.
  // If a pair of edges runs one way in a and the other way in b, that axis is mirrored.
  R a, b;
};

// Source along one axis of destination coordinate d under the stretching rule.
std::optional<int> Sample(int d, int a0, int a1, int b0, int b1, int size) {
  // Mirroring is decided per axis by comparing the edge order of the two rectangles.
  const bool mirror = (a0 > a1) != (b0 > b1);
  const int al = std::min(a0, a1), aw = std::abs(a1 - a0);
  const int bl = std::min(b0, b1), bw = std::abs(b1 - b0);
  // A zero-width destination or source has no pixels to map, so the pixel keeps the old picture.
  if (aw == 0 || bw == 0) return std::nullopt;
  // Maps the destination pixel's centre proportionally into the source span. With aw = 4 and bw =
  // 2, offsets 0 to 3 give (1, 3, 5, 7) * 2 / 8 = 0, 0, 1, 1, so each source pixel fills two
  // display pixels.
  int j = int((2 * int64_t(d - al) + 1) * bw / (2 * int64_t(aw)));
  // Mirroring counts from the far end, so offset 0 takes the last source pixel.
  if (mirror) j = bw - 1 - j;
  const int s = bl + j;
  // Source rectangles can reach outside the picture (style 14 before clipping, style 51). Such
  // samples report no source.
  if (s < 0 || s >= size) return std::nullopt;
  return s;
}

// Walks the copies in drawing order, so a later copy that covers the pixel and samples inside the
// picture wins over an earlier one. If a later copy fails to sample, the earlier answer stays. An
// empty result means the pixel still shows the old picture.
Src ThroughCopies(const std::vector<Copy>& copies, int W, int H, int x, int y) {
  Src src;
  for (const Copy& c : copies) {
    if (!Inside(c.a, x, y)) continue;
    const auto sx = Sample(x, c.a.l, c.a.r, c.b.l, c.b.r, W);
    const auto sy = Sample(y, c.a.t, c.a.b, c.b.t, c.b.b, H);
    if (sx && sy) src = QPoint(*sx, *sy);
  }
  return src;
}

// Clamps every edge into 0..W or 0..H, keeping the mirrored band's source on the picture.
R ClipTo(R q, int W, int H) {
  return {std::clamp(q.l, 0, W), std::clamp(q.t, 0, H), std::clamp(q.r, 0, W), std::clamp(q.b, 0, H)};
}

// Gives the destination and source rectangles for each copy style. An empty list marks a style
// that is not a copy style, and ModelOf then tries the other families.
std::vector<Copy> CopiesOf(int s, int W, int H, int X, int Y) {
  const R whole{0, 0, W, H};
  switch (s) {
    // The whole new picture is squeezed into the strip X wide at the right edge.
    case 1: return {{{W - X, 0, W, H}, whole}};
    case 4: return {{{X - W, 0, X, H}, whole}};
    case 5: return {{{0, 0, X, H}, {0, 0, X, H}}};
    // The destination runs from X - W to W and the source from W - X to W. The part of the new
    // picture that is already shown slides left while it stretches.
    case 8: return {{{X - W, 0, W, H}, {W - X, 0, W, H}}};
    // Two bands X / 2 + 1 wide open in place from both sides.
    case 12: return {{{0, 0, X / 2 + 1, H}, {0, 0, X / 2 + 1, H}}, {{W - X / 2 - 1, 0, W, H}, {W - X / 2 - 1, 0, W, H}}};
    // Each half of the new picture is squeezed into the band that opens on its own side.
    case 13: return {{{0, 0, X / 2 + 1, H}, {0, 0, W / 2 + 1, H}}, {{W - X / 2 - 1, 0, W, H}, {W / 2, 0, W, H}}};
    case 14: {
      // k is W / 10 except near either end, where it shrinks to half the remaining distance. With
      // W = 40: X = 20 gives k = 4, and X = 5 (below 8) gives k = 2.
      const int k = X < W / 5 ? X / 2 : (W - X < W / 5 ? (W - X) / 2 : W / 10);
      // The first destination has its left edge greater than its right edge, so it mirrors the
      // source band [X + k, X + 2k). The in-place copy of [0, X) is listed second and overwrites
      // column X - 1. The mirrored band therefore shows from X onward.
      return {{{X + k + 1, 0, X - 1, H}, ClipTo({X + k, 0, X + 2 * k, H}, W, H)}, {{0, 0, X, H}, {0, 0, X, H}}};
    }
    // After the in-place part, the thin slice [X, X + W / 20) of the new picture is stretched over
    // the rest of the width.
    case 16: return {{{0, 0, X, H}, {0, 0, X, H}}, {{X, 0, W, H}, {X, 0, X + W / 20, H}}};
    // The whole picture is squeezed into a horizontal band Y high, centred vertically.
    case 27: return {{{0, (H - Y) / 2, W, (H + Y) / 2}, whole}};
    case 29: return {{{0, 0, W, Y / 2 + 1}, {0, 0, W, Y / 2 + 1}}, {{0, H - Y / 2 - 1, W, H}, {0, H - Y / 2 - 1, W, H}}};
    case 32: {
      // Same rule as style 14, on the vertical axis.
      const int k = Y < H / 5 ? Y / 2 : (H - Y < H / 5 ? (H - Y) / 2 : H / 10);
      // The mirrored band sits above row H - Y, and the in-place bottom part is drawn over it.
      return {{{0, H - Y + 1, W, H - Y - k - 1}, ClipTo({0, H - Y - 2 * k, W, H - Y - k}, W, H)},
              {{0, H - Y, W, H}, {0, H - Y, W, H}}};
    }
    case 33: return {{{0, 0, W, Y}, {0, 0, W, Y}}, {{0, Y, W, H}, {0, Y, W, Y + H / 20}}};
    // The full-size new picture is shifted so that it slides in from the top right.
    case 40: return {{{W - X, Y - H, 2 * W - X, Y}, whole}};
    case 51:
      // The destination grows beyond the picture while the source is the centred X by Y area, so
      // the centre is enlarged.
      return {{{X - W, Y - H, 2 * W - X, 2 * H - Y}, {(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}}};
    // The whole picture is squeezed into a centred rectangle X by Y.
    case 52: return {{{(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2}, whole}};
    case 55: {
      // Four corner rectangles open in place, one from each corner.
      const R a{0, 0, X / 2 + 1, Y / 2 + 1}, b{0, H - Y / 2 - 1, X / 2 + 1, H};
      const R c{W - X / 2 - 1, H - Y / 2 - 1, W, H}, d{W - X / 2 - 1, 0, W, Y / 2 + 1};
      return {{a, a}, {b, b}, {c, c}, {d, d}};
    }
    case 56:
      // Each quarter of the new picture is squeezed into the rectangle growing from its own
      // corner.
      return {{{0, 0, X / 2 + 1, Y / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{0, H - Y / 2, X / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H}},
              {{W - X / 2, H - Y / 2, W, H}, {W / 2 + 1, H / 2 + 1, W, H}},
              {{W - X / 2, 0, W, Y / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1}}};
    case 57:
      // Each quarter slides in at full size from one side, starting half a picture outside it.
      return {{{(X - W) / 2, 0, X / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1}},
              {{W - X / 2, H / 2 - 1, W + (W - X) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H}},
              {{0, H - Y / 2, W / 2 + 1, H + (H - Y) / 2}, {0, H / 2 + 1, W / 2 + 1, H}}};
  }
  // Not a copy style.
  return {};
}

// ---- region shapes, each pixel tested by its centre ----

bool InRoundRect(int x, int y, int l, int t, int r, int b, int ew, int eh) {
  // Edges are sorted first, as in Inside.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (!(x >= l && x < r && y >= t && y < b)) return false;
  // The corner ellipse can be no larger than the rectangle. A zero size on either axis leaves
  // square corners.
  ew = std::clamp(ew, 0, r - l);
  eh = std::clamp(eh, 0, b - t);
  if (ew == 0 || eh == 0) return true;
  // Doubled coordinates: centre (2x + 1, 2y + 1), ellipse radii ew and eh.
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  int64_t ex = 0, ey = 0;
  // In doubled coordinates the corner ellipse's centre is 2l + ew, so ew and eh act as radii. A
  // centre in the middle span of either axis is inside without an ellipse test.
  if (px < 2 * l + ew) ex = 2 * l + ew;
  else if (px > 2 * r - ew) ex = 2 * r - ew;
  else return true;
  if (py < 2 * t + eh) ey = 2 * t + eh;
  else if (py > 2 * b - eh) ey = 2 * b - eh;
  else return true;
  const double dx = double(px - ex) / ew, dy = double(py - ey) / eh;
  // A pixel is in when the exact integer test puts its centre on or inside the corner ellipse, or
  // when the floating test puts it strictly inside.
  return (px - ex) * (px - ex) * int64_t(eh) * eh + (py - ey) * (py - ey) * int64_t(ew) * ew <=
             int64_t(ew) * ew * int64_t(eh) * eh ||
         dx * dx + dy * dy < 1 - 1e-12;
}

// Winding number of the centre about the triangle (doubled coordinates).
bool InTriangle(int x, int y, QPoint p1, QPoint p2, QPoint p3) {
  // Vertices are doubled so that pixel centres, at odd doubled coordinates, are integers. An odd
  // py never equals an even vertex y, so no centre lies level with a vertex.
  const QPoint pts[3] = {p1 * 2, p2 * 2, p3 * 2};
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  int wn = 0;
  for (int i = 0; i < 3; ++i) {
    const QPoint a = pts[i], b = pts[(i + 1) % 3];
    // Cross product of the edge and the vector to the centre: positive when the centre is to the
    // left of the edge.
    const int64_t side = int64_t(b.x() - a.x()) * (py - a.y()) - (px - a.x()) * int64_t(b.y() - a.y());
    // Upward crossings with the centre to the left add one and downward crossings with it to the
    // right subtract one. A non-zero total means inside, for either vertex order.
    if (a.y() <= py && b.y() > py && side > 0) ++wn;
    if (b.y() <= py && a.y() > py && side < 0) --wn;
  }
  return wn != 0;
}

// Interlaced strips, rows: membership of (x, y) in the text's bands.
bool InStripRows(int x, int y, int W, int H, int a, int n, int k) {
  // An a greater than W marks the second phase. Rows from the first phase's groups are complete,
  // and the alternate groups grow by a - W.
  const bool second = a > W;
  // Rows come in groups of 5 with a period of 10. The bound H + 5 lets a partial group at the
  // bottom count.
  for (int i = second ? 5 : 0; i < H + 5; i += 10) {
    std::vector<R> bands;
    if (second) {
      bands.push_back({0, i - 5, W, i});
      // In the second phase, kinds 1 and 4 grow the alternate groups from the right and kinds 2
      // and 5 from the left. Kind 3 never reaches this phase, because its a is X, which is at most
      // W.
      if (k == 1 || k == 4) bands.push_back({2 * W - a, i, W, i + 5});
      if (k == 2 || k == 5) bands.push_back({0, i, a - W, i + 5});
    } else {
      // The snap: once a + n passes W, a band jumps to full width. In the catalogue test, W = 400,
      // a = 400 and n = 18 give full even rows.
      const int e = a + n > W ? W : a;
      // Kind 3 fills the same groups from the right and the alternate groups from the left at
      // once.
      if (k == 1 || k == 5 || k == 3) bands.push_back({W - e, i, W, i + 5});
      if (k == 2 || k == 4) bands.push_back({0, i, e, i + 5});
      if (k == 3) bands.push_back({0, i + 5, e, i + 10});
    }
    for (const R& q : bands)
      if (Inside(q, x, y)) return true;
  }
  return false;
}

bool InStrips(int x, int y, int W, int H, int xa, int ya, int n, int kx, int ky) {
  // Columns reuse the row logic by swapping x with y and W with H. A pixel is in if either axis's
  // strips hold it.
  return (kx != 0 && InStripRows(x, y, W, H, xa, n, kx)) || (ky != 0 && InStripRows(y, x, H, W, ya, n, ky));
}

// Random shapes as rectangle lists, numbers drawn in the documented order.
std::vector<R> RaggedRects(int W, int H, int X, int Y, int kx, int ky, IRandom& rng) {
  std::vector<R> out;
  if (kx) {
    // J is the jitter range, which drops to 0 once X reaches W.
    const int J = X < W ? W / 7 : 0;
    for (int r = 0; r < H; r += 5) {
      // Bands are 5 rows apart but H % 5 rows taller, so the last band reaches the bottom.
      // Neighbouring bands overlap; with H = 7, they cover rows 0..6 and 5..11.
      const int b = r + 5 + H % 5;
      // Two numbers are drawn for every band before the kind is checked, and kinds 3 and 4 draw
      // two more. Each draw must keep the order the library uses, because both sides share one
      // seed.
      const int r1 = rng.Random(J), r2 = rng.Random(J);
      if (kx == 1) out.push_back({W - X + r1 - r2, r, W, b});
      if (kx == 2) out.push_back({0, r, X + r1 - r2, b});
      if (kx == 3) {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        // Kind 3 opens from the centre line outward, with independent jitter on each half.
        out.push_back({(W - X + r1 - r2) / 2, r, W / 2, b});
        out.push_back({W / 2, r, (W + X + r3 - r4) / 2, b});
      }
      if (kx == 4) {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        // Kind 4 closes in from both edges, each side covering half of the jittered X.
        out.push_back({W - (X + r1 - r2) / 2, r, W, b});
        out.push_back({0, r, (X + r3 - r4) / 2, b});
      }
    }
  }
  if (ky) {
    // Same scheme on columns, with the jitter range taken from H.
    const int J = Y < H ? H / 7 : 0;
    for (int c = 0; c < W; c += 5) {
      const int c2 = c + 5 + W % 5;
      const int r1 = rng.Random(J), r2 = rng.Random(J);
      if (ky == 1) out.push_back({c, H - Y + r1 - r2, c2, H});
      if (ky == 2) out.push_back({c, 0, c2, Y + r1 - r2});
      if (ky == 3) {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        out.push_back({c, (H - Y + r1 - r2) / 2, c2, H / 2});
        out.push_back({c, H / 2, c2, (H + Y + r3 - r4) / 2});
      }
      if (ky == 4) {
        const int r3 = rng.Random(J), r4 = rng.Random(J);
        out.push_back({c, H - (Y + r1 - r2) / 2, c2, H});
        out.push_back({c, 0, c2, (Y + r3 - r4) / 2});
      }
    }
  }
  return out;
}

std::vector<R> BarRects(int W, int H, int X, int Y, int kx, int ky, IRandom& rng) {
  std::vector<R> out;
  // Cells up to t are in on a draw of 0 or 1. Farther cells need a draw of exactly 0.
  auto cellIn = [](int i, int t, int q) { return i <= t ? q <= 1 : q == 0; };
  if (kx) {
    // e is the tip zone, a tenth of the width until X reaches W. f is the cell size, at least 2. m
    // is the cell count and t the near-cell threshold. With W = 400: e = 40, f = 2, m = 20, t =
    // 15.
    const int e = X < W ? W / 10 : 0, f = std::max(e / 20, 2), m = e / f, t = ((3 * e) / f) / 4;
    // Rows step by f / 2, so bars f thick overlap by half.
    for (int r = 0; r < H; r += f / 2) {
      out.push_back(kx == 1 ? R{W - X, r, W, r + f} : R{0, r, X, r + f});
      // Cells are drawn from the farthest down to the nearest, one draw each. Cell i spans f
      // pixels, ending (i - 1) * f from the solid bar, so no tip passes e.
      for (int i = m; i >= 1; --i)
        if (cellIn(i, t, rng.Random(i)))
          out.push_back(kx == 1 ? R{W - X - i * f, r, W - X - i * f + f, r + f} : R{X + i * f - f, r, X + i * f, r + f});
    }
  }
  if (ky) {
    const int e = Y < H ? H / 10 : 0, f = std::max(e / 20, 2), m = e / f, t = ((3 * e) / f) / 4;
    for (int c = 0; c < W; c += f / 2) {
      out.push_back(ky == 1 ? R{c, H - Y, c + f, H} : R{c, 0, c + f, Y});
      for (int i = m; i >= 1; --i)
        if (cellIn(i, t, rng.Random(i)))
          out.push_back(ky == 1 ? R{c, H - Y - i * f, c + f, H - Y - i * f + f} : R{c, Y + i * f - f, c + f, Y + i * f});
    }
  }
  return out;
}

std::vector<R> SquareRects(int W, int H, int p, IRandom& rng) {
  std::vector<R> out;
  // d is the grid step: the shorter side / 50 + p / 10, at least 1. For 40 by 30 at p 37, d = 3.
  int d = (W < H ? W : H) / 50 + p / 10;
  if (d < 1) d = 1;
  for (int x = 0; x < W; x += d)
    for (int y = 0; y < H; y += d)
      if (rng.Random(100) < p) out.push_back({x - d, y - d, x + d, y + d});
  return out;
}

struct Kinds {
  // kx and ky pick the kind on each axis; 0 leaves that axis out.
  int style, kx, ky;
  bool doubled = false;  // strips at 2X, 2Y rather than X, Y
  bool snap = false;     // n = N rather than 0
};
// Strip styles: kind per axis, whether the strips run at 2X and 2Y, and whether the snap margin N
// applies.
const Kinds kStrips[] = {
    {60, 1, 0, true, true},   {61, 2, 0, true, true},   {62, 4, 0, true, true},   {63, 5, 0, true, true},
    {64, 3, 0, false, false}, {71, 0, 1, true, true},   {72, 0, 2, true, true},   {73, 0, 4, true, true},
    {74, 0, 5, true, true},   {75, 0, 3, false, false}, {86, 1, 1, true, true},   {87, 1, 2, true, true},
    {88, 2, 1, true, true},   {89, 2, 2, true, true},   {90, 4, 4, true, true},   {91, 4, 5, true, true},
    {92, 5, 4, true, true},   {93, 5, 5, true, true},   {94, 1, 3, false, true},  {95, 2, 3, false, true},
    {96, 3, 1, false, true},  {97, 3, 2, false, true},  {98, 3, 3, false, false},
};
// Ragged-row styles, with kinds as in RaggedRects.
const Kinds kRagged[] = {
    {65, 1, 0}, {66, 2, 0}, {67, 3, 0}, {68, 4, 0}, {76, 0, 1}, {77, 0, 2}, {78, 0, 3}, {79, 0, 4},
    {100, 1, 1}, {101, 1, 2}, {102, 2, 1}, {103, 2, 2}, {104, 1, 3}, {105, 2, 3}, {106, 3, 1},
    {107, 3, 2}, {108, 3, 3}, {109, 4, 4},
};

// The model's answer for one style and frame: a per-pixel source function.
std::function<Src(int, int)> ModelOf(int s, int W, int H, int p, int step, IRandom& rng) {
  // Geometry straight from the definitions.
  int X, Y, N;
  // Rounds a * b / c to the nearest whole number, halves up. md(40, 37, 100) = (2960 + 100) / 200
  // = 15.
  auto md = [](int64_t a, int64_t b, int64_t c) {
    const int64_t n = a * b;
    return int((2 * n + c) / (2 * c));  // all operands non-negative here
  };
  // The longer side takes the progress and the other follows in proportion. For 40 by 30, p 37,
  // step 22: X = 15, Y = md(15, 30, 40) = 11 and N = md(40, 22, 90) = 10. That gives 2X + N = 40.
  if (W >= H) {
    X = md(W, p, 100);
    Y = md(X, H, W);
    N = md(W, step, 90);
  } else {
    Y = md(H, p, 100);
    X = md(Y, W, H);
    N = md(H, step, 90);
  }
  // Turns a shape test into a source function: a pixel inside shows the new picture at the same
  // position, and any other pixel stays old.
  auto inPlace = [](std::function<bool(int, int)> in) {
    return [in](int x, int y) -> Src { return in(x, y) ? Src(QPoint(x, y)) : Src(); };
  };
  auto inRects = [inPlace](std::vector<R> rects) {
    return inPlace([rects](int x, int y) {
      for (const R& q : rects)
        if (Inside(q, x, y)) return true;
      return false;
    });
  };
  const std::vector<Copy> copies = CopiesOf(s, W, H, X, Y);
  // Copy styles are checked first, because an empty copy list is what marks every other family.
  if (!copies.empty()) return [=](int x, int y) { return ThroughCopies(copies, W, H, x, y); };
  for (const Kinds& k : kStrips)
    if (k.style == s) {
      // Snap-free kinds pass n = 0, so their bands never jump to full width early.
      const int xa = k.doubled ? 2 * X : X, ya = k.doubled ? 2 * Y : Y, n = k.snap ? N : 0;
      return inPlace([=](int x, int y) { return InStrips(x, y, W, H, xa, ya, n, k.kx, k.ky); });
    }
  for (const Kinds& k : kRagged)
    if (k.style == s) return inRects(RaggedRects(W, H, X, Y, k.kx, k.ky, rng));
  const QPoint c(W / 2, H / 2);
  switch (s) {
    // A rounded rectangle far wider than the picture, ending at 2X, with corner ellipses 2W
    // across, gives a curved right edge.
    case 58: return inPlace([=](int x, int y) { return InRoundRect(x, y, -2 * W, -5, 2 * X, H + 5, 2 * W, 2 * W); });
    case 59: return inPlace([=](int x, int y) { return InRoundRect(x, y, W - 2 * X, -5, 3 * W, H + 5, 2 * W, 2 * W); });
    case 69: return inPlace([=](int x, int y) { return InRoundRect(x, y, -5, -2 * H, W + 5, 2 * Y, 2 * H, 2 * H); });
    case 70: return inPlace([=](int x, int y) { return InRoundRect(x, y, -5, H - 2 * Y, W + 5, 3 * H, 2 * H, 2 * H); });
    // The rectangle's bottom-right corner at (2X, 2Y) is rounded with radii 2W and 2H.
    case 80: return inPlace([=](int x, int y) { return InRoundRect(x, y, -2 * W, -2 * H, 2 * X, 2 * Y, 2 * W, 2 * H); });
    case 83: return inPlace([=](int x, int y) { return InRoundRect(x, y, W - 2 * X, H - 2 * Y, 3 * W, 3 * H, 2 * H, 2 * H); });
    case 84:
      return inPlace([=](int x, int y) {
        // Centred rectangle with half-sizes X and Y and corner sizes 9 / 5 of them.
        return InRoundRect(x, y, W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y, (9 * X) / 5, (9 * Y) / 5);
      });
    case 85:
      return inPlace([=](int x, int y) {
        // The complement of a centred rounded rectangle that shrinks as X and Y grow.
        return !InRoundRect(x, y, X - W / 2, Y - H / 2, (3 * W) / 2 - X, (3 * H) / 2 - Y, (9 * (W - X)) / 5,
                            (9 * (H - Y)) / 5);
      });
    case 99:
      return inPlace([=](int x, int y) {
        // Pixels lie in both strip patterns, those of kinds (1, 1) and (2, 2).
        return InStrips(x, y, W, H, 2 * X, 2 * Y, N, 1, 1) && InStrips(x, y, W, H, 2 * X, 2 * Y, N, 2, 2);
      });
    case 110: return inPlace([=](int x, int y) { return InTriangle(x, y, {0, 0}, {2 * X, 0}, {0, 2 * Y}); });
    case 113: return inPlace([=](int x, int y) { return InTriangle(x, y, {W, H}, {W - 2 * X, H}, {W, H - 2 * Y}); });
    case 114:
      return inPlace([=](int x, int y) {
        return InTriangle(x, y, {0, H}, {0, 0}, {X, H}) || InTriangle(x, y, {W, H}, {W, 0}, {W - X, 0});
      });
    case 115:
      return inPlace([=](int x, int y) {
        return InTriangle(x, y, {W, 0}, {0, 0}, {W, Y}) || InTriangle(x, y, {W, H}, {0, H}, {0, H - Y});
      });
    case 116:
      return inPlace([=](int x, int y) {
        return InTriangle(x, y, c, {0, H}, {0, H - Y}) || InTriangle(x, y, {0, 0}, {X, 0}, c) ||
               InTriangle(x, y, {W - X, H}, c, {W, H}) || InTriangle(x, y, c, {W, 0}, {W, Y});
      });
    case 117: {
      // Each of the 10 by 10 cells holds a triangle with a horizontal leg sx = X / 5 and a
      // vertical leg v in the picture's proportion.
      const int sx = X / 5, v = md(sx, H, W);
      return inPlace([=](int x, int y) {
        for (int i = 0; i < 10; ++i)
          for (int j = 0; j < 10; ++j) {
            const int x0 = (j * W) / 10, y0 = (i * H) / 10;
            if (InTriangle(x, y, {x0, y0}, {x0 + sx, y0}, {x0, y0 + v})) return true;
          }
        return false;
      });
    }
    case 119: case 120: case 121: case 122: {
      // The pivot is just outside a corner: -1 or W on x, -1 or H on y.
      const int cx = (s == 121 || s == 122) ? W : -1, cy = (s == 120 || s == 122) ? H : -1;
      // The angle falls from a quarter turn at p 0 to none at p 100; p 50 gives an eighth of a
      // turn.
      const long double a = (100 - p) * std::numbers::pi_v<long double> / 200;
      return [=](int x, int y) -> Src {
        const long double u = (x - cx) * std::cos(a) - (y - cy) * std::sin(a);
        const long double v = (x - cx) * std::sin(a) + (y - cy) * std::cos(a);
        // Each display pixel is rotated back about the pivot and rounded to a new-picture pixel. A
        // result off the picture leaves the old one.
        const long long sx = cx + std::llrint(u), sy = cy + std::llrint(v);
        if (sx < 0 || sx >= W || sy < 0 || sy >= H) return std::nullopt;
        return QPoint(int(sx), int(sy));
      };
    }
    case 123: return inRects(BarRects(W, H, X, Y, 1, 0, rng));
    case 124: return inRects(BarRects(W, H, X, Y, 2, 0, rng));
    case 125: return inRects(BarRects(W, H, X, Y, 0, 1, rng));
    case 126: return inRects(BarRects(W, H, X, Y, 0, 2, rng));
    case 127: return inRects(SquareRects(W, H, p, rng));
  }
  // A style with no model gives an empty function, which the test rejects.
  return nullptr;
}

}  // namespace

TEST(GoldenFrames, FamiliesAgainstTheModel) {
  const int styles[] = {1,  4,  5,  8,  12, 13, 14, 16, 27, 29, 32, 33, 40, 51, 52, 55,  56,  57,  58,  59,
                        69, 70, 80, 83, 84, 85, 60, 61, 62, 63, 64, 71, 72, 73, 74, 75,  86,  87,  88,  89,
                        90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 65, 66, 67, 68, 76, 77,  78,  79,  100, 104,
                        108, 109, 110, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123, 124, 125, 126, 127};
  struct Size {
    int w, h;
  } sizes[] = {{40, 30}, {30, 40}};
  for (const Size sz : sizes) {
    const QImage oldPic = CodedOld(sz.w, sz.h), newPic = CodedNew(sz.w, sz.h);
    for (int s : styles)
      for (int p : {1, 37, 50, 99})
        // Step 22 makes 2X + N meet the width exactly at p 37 on 40 x 30 (no snap yet).
        for (int step : {5, 22}) {
        // Both generators start from the same seed, so every random shape in the model matches the
        // library's only if the draws come in the same order.
        SeededRandom forLib(uint32_t(1000 * s + p)), forModel(uint32_t(1000 * s + p));
        const Frame f = Compose(s, oldPic, newPic, p, step, forLib);
        const auto model = ModelOf(s, sz.w, sz.h, p, step, forModel);
        ASSERT_TRUE(model) << s;
        // Only the first three wrong pixels of a frame are reported.
        int wrong = 0;
        for (int y = 0; y < sz.h; ++y)
          for (int x = 0; x < sz.w; ++x) {
            // SourceOf reads the new-picture position back from the pixel's colour, and an empty
            // result is reported as old. The model and the frame must agree on every pixel.
            const Src want = model(x, y), got = SourceOf(f.display.pixel(x, y));
            if (want != got && ++wrong <= 3)
              ADD_FAILURE() << sz.w << "x" << sz.h << " style " << s << " p" << p << " step " << step << " pixel " << x << "," << y
                            << ": model " << (want ? QString("%1,%2").arg(want->x()).arg(want->y()) : QString("old")).toStdString()
                            << ", frame " << (got ? QString("%1,%2").arg(got->x()).arg(got->y()) : QString("old")).toStdString();
          }
      }
  }
}
