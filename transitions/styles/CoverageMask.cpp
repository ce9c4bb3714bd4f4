/*
 * Fills the coverage mask shape by shape, combines masks, and copies the new frame onto the
 * display through the mask. Every shape ends in FillSpan, which clips a half-open span and writes
 * 0xFF. Polygons and rounded rectangles test pixel centres in doubled integer coordinates, so
 * their edge tests are exact. Narrow rectangles are swept through a template row. Shapes only add
 * coverage; Clear or Reset empties it.
 */
#include "transitions/styles/CoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mq {
namespace {

// floor(a / b) and ceil(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Largest D >= 0 with D * D * q2 <= r (q2 > 0, r >= 0).
int64_t MaxReach(__int128 r, __int128 q2) {
  // The double square root is only a first guess, and the two loops step it until the exact
  // 128-bit test holds, so rounding cannot leave the result one off.
  int64_t d = int64_t(std::sqrt(double(r) / double(q2)));
  while (d > 0 && __int128(d) * d * q2 > r) --d;
  while (__int128(d + 1) * (d + 1) * q2 <= r) ++d;
  return d;
}

}  // namespace

CoverageMask::CoverageMask(int width, int height)
    : w_(std::max(width, 0)), h_(std::max(height, 0)), bits_(size_t(w_) * size_t(h_), 0) {}

void CoverageMask::Clear() { std::fill(bits_.begin(), bits_.end(), uint8_t(0)); }

void CoverageMask::Reset(int width, int height) {
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  bits_.assign(size_t(w_) * size_t(h_), 0);
}

void CoverageMask::AddRects(const std::vector<SRect>& rects) {
  // Rectangles at most 32 wide and at least 4 high become an opening event at their top row and a
  // closing event at their bottom row. Wider or shorter ones are filled directly.
  constexpr int kNarrow = 32;
  struct Event {
    int y, l, r, delta;
  };
  std::vector<Event> events;
  for (const SRect& r : rects) {
    const SRect c = r.ClippedTo(w_, h_);
    if (c.Empty()) continue;
    if (c.r - c.l > kNarrow || c.b - c.t < 4) {
      AddRect(c);
    } else {
      events.push_back({c.t, c.l, c.r, 1});
      events.push_back({c.b, c.l, c.r, -1});
    }
  }
  if (events.empty()) return;
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.y < b.y; });
  // Coverage count per column and the template row it gives.
  std::vector<uint16_t> count(size_t(w_), 0);
  std::vector<uint8_t> row(size_t(w_), 0);
  size_t e = 0;
  int lo = w_, hi = 0;  // columns the template may cover
  // Each event row updates the column counts and the template, and rows between events reuse the
  // template unchanged. For example, a rectangle 5..10 by 2..8 sets columns 5..9 at row 2, is ORed
  // into rows 2 to 7, and is cleared by its closing event at row 8. lo and hi only widen, which is
  // harmless because the template is 0 outside covered columns.
  for (int y = events.front().y; y < h_ && e < events.size(); ++y) {
    for (; e < events.size() && events[e].y == y; ++e) {
      const Event& ev = events[e];
      for (int x = ev.l; x < ev.r; ++x) {
        count[size_t(x)] = uint16_t(count[size_t(x)] + ev.delta);
        row[size_t(x)] = count[size_t(x)] ? 0xFF : 0;
      }
      lo = std::min(lo, ev.l);
      hi = std::max(hi, ev.r);
    }
    uint8_t* out = Row(y);
    for (int x = lo; x < hi; ++x) out[x] |= row[size_t(x)];
  }
}

void CoverageMask::FillSpan(int y, int x0, int x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, w_);
  if (y < 0 || y >= h_ || x0 >= x1) return;
  std::memset(Row(y) + x0, 0xFF, size_t(x1 - x0));
}

void CoverageMask::AddRect(SRect r) {
  const SRect c = r.ClippedTo(w_, h_);
  for (int y = c.t; y < c.b; ++y) FillSpan(y, c.l, c.r);
}

void CoverageMask::AddPolygon(const std::vector<QPoint>& pts) {
  if (pts.size() < 3 || w_ == 0 || h_ == 0) return;
  int ymin = pts[0].y(), ymax = ymin;
  for (const QPoint& p : pts) {
    ymin = std::min(ymin, p.y());
    ymax = std::max(ymax, p.y());
  }
  ymin = std::max(ymin, 0);
  ymax = std::min(ymax, h_);
  struct Cross {
    int64_t x;  // first pixel whose centre is at or right of the crossing
    int dir;
  };
  std::vector<Cross> xs;
  // Each row is sampled at its pixel centres in doubled units, so the centre y + 0.5 becomes the
  // integer 2y + 1.
  for (int y = ymin; y < ymax; ++y) {
    xs.clear();
    const int64_t yc2 = 2 * int64_t(y) + 1;  // doubled centre row
    for (size_t i = 0; i < pts.size(); ++i) {
      const QPoint& a = pts[i];
      const QPoint& b = pts[(i + 1) % pts.size()];
      if (a.y() == b.y()) continue;
      const bool down = a.y() < b.y();
      const QPoint& top = down ? a : b;
      const QPoint& bot = down ? b : a;
      // An edge counts only for rows whose centre lies in top <= yc < bottom, so a vertex shared
      // by two edges is crossed once.
      if (yc2 < 2 * int64_t(top.y()) || yc2 >= 2 * int64_t(bot.y())) continue;
      // Crossing x = top.x + (yc - top.y) * dx / dy, as num / den with den > 0.
      const int64_t dy = bot.y() - top.y(), dx = bot.x() - top.x();
      const int64_t den = 2 * dy;
      const int64_t num = 2 * int64_t(top.x()) * dy + (yc2 - 2 * int64_t(top.y())) * dx;
      // Pixel x is right of or on the crossing when 2x + 1 >= 2 num / den.
      xs.push_back({CeilDiv(2 * num - den, 2 * den), down ? 1 : -1});
    }
    // For the square (0,0), (4,0), (4,4), (0,4), row 0 gives a crossing at 0 with dir -1 and one
    // at 4 with dir +1. The winding is non-zero between them, so pixels 0..3 are filled.
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].dir;
      if (winding != 0) {
        const int64_t x0 = std::clamp<int64_t>(xs[i].x, 0, w_);
        const int64_t x1 = std::clamp<int64_t>(xs[i + 1].x, 0, w_);
        FillSpan(y, int(x0), int(x1));
      }
    }
  }
}

// A corner ellipse ew wide has its doubled centre at 2l + ew and semi-axes ew and eh in doubled
// units. Only rows whose centre lies above cyT or below cyB are trimmed.
void CoverageMask::AddRoundRect(SRect r, int ew, int eh) {
  const SRect n = r.Normalized();
  if (n.Empty() || w_ == 0 || h_ == 0) return;
  const int64_t l = n.l, t = n.t, rr = n.r, b = n.b;
  const int64_t e_w = std::clamp<int64_t>(ew, 0, rr - l);
  const int64_t e_h = std::clamp<int64_t>(eh, 0, b - t);
  // Doubled coordinates of the corner ellipses' centres.
  const int64_t cxL = 2 * l + e_w, cxR = 2 * rr - e_w;
  const int64_t cyT = 2 * t + e_h, cyB = 2 * b - e_h;
  const int y0 = int(std::max<int64_t>(t, 0)), y1 = int(std::min<int64_t>(b, h_));
  for (int y = y0; y < y1; ++y) {
    const int64_t yc2 = 2 * int64_t(y) + 1;
    int64_t x0 = l, x1 = rr;  // [x0, x1)
    int64_t dy = 0;
    bool corner = false;
    if (e_w > 0 && e_h > 0) {
      if (yc2 < cyT) {
        dy = cyT - yc2;
        corner = true;
      } else if (yc2 > cyB) {
        dy = yc2 - cyB;
        corner = true;
      }
    }
    if (corner) {
      // Inside the ellipse: dx^2 eh^2 + dy^2 ew^2 <= ew^2 eh^2 (doubled units).
      const __int128 rem = __int128(e_w) * e_w * e_h * e_h - __int128(dy) * dy * e_w * e_w;
      // Example: for a 10 by 10 rectangle with ew = eh = 4, row 0 has dy 3, rem 112 and d 2, which
      // gives the span 1..9.
      const int64_t d = MaxReach(rem, __int128(e_h) * e_h);
      // Left: 2x + 1 >= cxL - d; right: 2x + 1 <= cxR + d.
      x0 = std::max(x0, CeilDiv(cxL - d - 1, 2));
      x1 = std::min(x1, FloorDiv(cxR + d - 1, 2) + 1);
    }
    FillSpan(y, int(std::clamp<int64_t>(x0, 0, w_)), int(std::clamp<int64_t>(x1, 0, w_)));
  }
}

void CoverageMask::Or(const CoverageMask& o) {
  // __restrict promises the two buffers never alias, so the same mask must be handled before the
  // loop. Only the overlap of the two sizes is combined.
  if (&o == this) return;  // a | a = a
  const size_t n = std::min(bits_.size(), o.bits_.size());
  uint8_t* __restrict a = bits_.data();
  const uint8_t* __restrict b = o.bits_.data();
  for (size_t i = 0; i < n; ++i) a[i] |= b[i];
}

void CoverageMask::And(const CoverageMask& o) {
  if (&o == this) return;  // a & a = a
  const size_t n = std::min(bits_.size(), o.bits_.size());
  uint8_t* __restrict a = bits_.data();
  const uint8_t* __restrict b = o.bits_.data();
  for (size_t i = 0; i < n; ++i) a[i] &= b[i];
}

void CoverageMask::Xor(const CoverageMask& o) {
  if (&o == this) return Clear();  // a ^ a = 0
  const size_t n = std::min(bits_.size(), o.bits_.size());
  uint8_t* __restrict a = bits_.data();
  const uint8_t* __restrict b = o.bits_.data();
  for (size_t i = 0; i < n; ++i) a[i] ^= b[i];
}

void CoverageMask::CopyThrough(const QImage& src, QImage& dst) const {
  // Pixels are read as 32-bit words, and only the area common to the mask and both images is
  // touched.
  const int w = std::min({w_, src.width(), dst.width()});
  const int h = std::min({h_, src.height(), dst.height()});
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = Row(y);
    const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(y));
    // Blocks of kBlock pixels: empty blocks are skipped, full ones copied
    // at once, mixed ones blended without branches (vectorized).
    constexpr int kBlock = 64;
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) {
      // The shapes here write only 0xFF, and Or, And and Xor keep bytes at 0 or 0xFF. Eight mask
      // bytes read as one word therefore show an empty or full run; any other block goes to the
      // branch-free blend.
      uint64_t any = 0, all = ~uint64_t(0);
      for (int i = 0; i < kBlock; i += 8) {
        uint64_t v;
        std::memcpy(&v, m + x + i, 8);
        any |= v;
        all &= v;
      }
      if (any == 0) continue;
      if (all == ~uint64_t(0)) {
        std::memcpy(out + x, in + x, kBlock * 4);
        continue;
      }
      for (int i = x; i < x + kBlock; ++i) {
        const uint32_t sel = 0u - uint32_t(m[i] != 0);
        out[i] = (in[i] & sel) | (out[i] & ~sel);
      }
    }
    for (; x < w; ++x)
      if (m[x]) out[x] = in[x];
  }
}

}  // namespace mq
