/*
 * Turns a copy style 1..57 and the frame geometry into the copies that draw one frame, each
 * stretching rectangle src of the new frame onto rectangle dst of the display. PlanCopies sends
 * styles 1..17 to PlanOneAxis and 18..34 to PlanOneAxis with the axes exchanged, transposing every
 * rectangle back afterwards. Styles 35..57 go to PlanBothAxes, and other styles get no copies.
 * Rectangles are left, top, right, bottom and may reach outside the picture.
 */
#include "transitions/styles/CopyStyles.h"

#include <algorithm>

namespace mq {
namespace {

// The horizontal members 1..17 with W the extent along the effect's axis, X
// the effect's extent and H the full extent across it. The vertical members
// 18..34 are these with the axes exchanged.
std::vector<CopyOp> PlanOneAxis(int s, int W, int X, int H) {
  const SRect whole{0, 0, W, H};
  auto same = [](SRect r) { return CopyOp{r, r}; };
  switch (s) {
    // Styles 1..4 draw the whole frame into a strip X wide. Styles 1 and 2 squeeze it against the
    // right or left edge. Styles 3 and 4 place it at full width, shifted so that only X columns
    // show; with W 100 and X 30, style 3's dst spans 70..170.
    case 1: return {{{W - X, 0, W, H}, whole}};
    case 2: return {{{0, 0, X, H}, whole}};
    case 3: return {{{W - X, 0, 2 * W - X, H}, whole}};
    case 4: return {{{X - W, 0, X, H}, whole}};
    case 5: return {same({0, 0, X, H})};
    case 6: return {same({W - X, 0, W, H})};
    case 7: return {{{0, 0, 2 * W - X, H}, {0, 0, X, H}}};
    case 8: return {{{X - W, 0, W, H}, {W - X, 0, W, H}}};
    case 9: return {{{X - W, 0, 2 * W - X, H}, {(W - X) / 2, 0, (W + X) / 2, H}}};
    case 10: return {{{(W - X) / 2, 0, (W + X) / 2, H}, whole}};
    case 11: return {same({(W - X) / 2, 0, (W + X) / 2, H})};
    case 12: return {same({0, 0, X / 2 + 1, H}), same({W - X / 2 - 1, 0, W, H})};
    case 13:
      return {{{0, 0, X / 2 + 1, H}, {0, 0, W / 2 + 1, H}}, {{W - X / 2 - 1, 0, W, H}, {W / 2, 0, W, H}}};
    case 14:
    case 15: {
      // k is the mirrored strip's width: half the distance to the nearer edge when that distance
      // is under a fifth of W, else W/10. With W 100, X 10 gives 5, X 50 gives 10 and X 95 gives
      // 2.
      const int k = X < W / 5 ? X / 2 : (W - X < W / 5 ? (W - X) / 2 : W / 10);
      SRect src = s == 14 ? SRect{X + k, 0, X + 2 * k, H} : SRect{W - X - 2 * k, 0, W - X - k, H};
      const SRect dst = s == 14 ? SRect{X, 0, X + k, H} : SRect{W - X - k, 0, W - X, H};
      src = src.ClippedTo(W, H);
      // Edges across the mirrored axis exchanged and each moved one pixel outward.
      const SRect mirrored{dst.r + 1, dst.t, dst.l - 1, dst.b};
      const SRect wipe = s == 14 ? SRect{0, 0, X, H} : SRect{W - X, 0, W, H};
      // The mirror comes first and the wipe last, so the wipe is the finishing copy. With W 100
      // and X 10, style 14 mirrors src 15..20 onto dst 16..9 and wipes 0..10.
      return {{mirrored, src, true}, same(wipe)};
    }
    case 16: return {same({0, 0, X, H}), {{X, 0, W, H}, {X, 0, X + W / 20, H}}};
    case 17: return {same({W - X, 0, W, H}), {{0, 0, W - X, H}, {W - X - W / 20, 0, W - X, H}}};
  }
  return {};
}

std::vector<CopyOp> PlanBothAxes(int s, const FrameGeometry& g) {
  const int W = g.W, H = g.H, X = g.X, Y = g.Y;
  const SRect whole{0, 0, W, H};
  auto same = [](SRect r) { return CopyOp{r, r}; };
  const SRect centre{(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2};
  switch (s) {
    case 35: return {{{W - X, H - Y, W, H}, whole}};
    case 36: return {{{W - X, 0, W, Y}, whole}};
    case 37: return {{{0, 0, X, Y}, whole}};
    case 38: return {{{0, H - Y, X, H}, whole}};
    case 39: return {{{W - X, H - Y, 2 * W - X, 2 * H - Y}, whole}};
    case 40: return {{{W - X, Y - H, 2 * W - X, Y}, whole}};
    case 41: return {{{X - W, Y - H, X, Y}, whole}};
    case 42: return {{{X - W, H - Y, X, 2 * H - Y}, whole}};
    case 43: return {same({0, 0, X, Y})};
    case 44: return {same({0, H - Y, X, H})};
    case 45: return {same({W - X, H - Y, W, H})};
    case 46: return {same({W - X, 0, W, Y})};
    case 47: return {{{0, 0, 2 * W - X, 2 * H - Y}, {0, 0, X, Y}}};
    case 48: return {{{0, Y - H, 2 * W - X, H}, {0, H - Y, X, H}}};
    case 49: return {{{X - W, Y - H, W, H}, {W - X, H - Y, W, H}}};
    case 50: return {{{X - W, 0, W, 2 * H - Y}, {W - X, 0, W, Y}}};
    // Style 51 stretches the X by Y centre of the frame over a rectangle larger than the picture.
    // That rectangle shrinks to exactly the picture when X = W and Y = H.
    case 51: return {{{X - W, Y - H, 2 * W - X, 2 * H - Y}, centre}};
    case 52: return {{centre, whole}};
    case 53: return {same(centre)};
    case 54:
      return {same({0, 0, W, Y / 2}), same({0, H - Y / 2, W, H}), same({0, 0, X / 2, H}),
              same({W - X / 2, 0, W, H})};
    case 55:
      return {same({0, 0, X / 2 + 1, Y / 2 + 1}), same({0, H - Y / 2 - 1, X / 2 + 1, H}),
              same({W - X / 2 - 1, H - Y / 2 - 1, W, H}), same({W - X / 2 - 1, 0, W, Y / 2 + 1})};
    case 56:
      return {{{0, 0, X / 2 + 1, Y / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{0, H - Y / 2, X / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H}},
              {{W - X / 2, H - Y / 2, W, H}, {W / 2 + 1, H / 2 + 1, W, H}},
              {{W - X / 2, 0, W, Y / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1}}};
    case 57:
      return {{{(X - W) / 2, 0, X / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}},
              {{W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1}},
              {{W - X / 2, H / 2 - 1, W + (W - X) / 2, H}, {W / 2 + 1, H / 2 - 1, W, H}},
              {{0, H - Y / 2, W / 2 + 1, H + (H - Y) / 2}, {0, H / 2 + 1, W / 2 + 1, H}}};
  }
  return {};
}

}  // namespace

bool IsCopyStyle(int style) { return style >= 1 && style <= 57; }

std::vector<CopyOp> PlanCopies(int style, const FrameGeometry& g) {
  if (style >= 1 && style <= 17) return PlanOneAxis(style, g.W, g.X, g.H);
  if (style >= 18 && style <= 34) {
    // H becomes the extent along the effect's axis and W the extent across it; Transposed turns
    // each rectangle back into picture coordinates.
    std::vector<CopyOp> ops = PlanOneAxis(style - 17, g.H, g.Y, g.W);
    for (CopyOp& op : ops) {
      op.dst = op.dst.Transposed();
      op.src = op.src.Transposed();
    }
    return ops;
  }
  if (style >= 35 && style <= 57) return PlanBothAxes(style, g);
  return {};
}

}  // namespace mq
