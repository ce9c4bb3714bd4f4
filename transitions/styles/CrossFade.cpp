#include "transitions/styles/CrossFade.h"

#include <algorithm>
#include <cstdint>

namespace mq {

namespace {

// v * f / 100 for 0 <= v * f <= 25500, by a multiplication and a shift that
// gives the truncated quotient exactly over that whole range.
inline uint32_t Div100(uint32_t x) { return (x * 5243u) >> 19; }

}  // namespace

void CrossFade(const StyleInput& in, QImage& display) {
  const int p = std::clamp(in.progress, 0, 100);
  const QImage& src = in.newFrame;
  const int w = std::min({src.width(), display.width(), in.g.W > 0 ? in.g.W : src.width()});
  const int h = std::min({src.height(), display.height(), in.g.H > 0 ? in.g.H : src.height()});
  if (w <= 0 || h <= 0) return;
  if (src.depth() != 32 || display.depth() != 32) return;
  const uint32_t keep = uint32_t(100 - p), take = uint32_t(p);
  const qsizetype bytes = qsizetype(w) * 4;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = display.scanLine(y);
    const uint8_t* s = src.constScanLine(y);
    // Every byte of the row, the unused fourth byte included; it is set
    // back to opaque below so the row stays a valid RGB32 row.
    for (qsizetype i = 0; i < bytes; ++i)
      d[i] = uint8_t(Div100(uint32_t(d[i]) * keep) + Div100(uint32_t(s[i]) * take));
    uint32_t* px = reinterpret_cast<uint32_t*>(d);
    for (int x = 0; x < w; ++x) px[x] |= 0xFF000000u;
  }
}

}  // namespace mq
