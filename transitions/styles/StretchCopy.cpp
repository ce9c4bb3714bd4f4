#include "transitions/styles/StretchCopy.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mq {
namespace {

// Index table for one axis: for destination coordinates [d0, d1) (clipped to
// 0..dstSize), the source coordinate or -1 when it lies outside 0..srcSize.
struct AxisMap {
  int first = 0, last = 0;  // valid destination range [first, last)
  std::vector<int> index;   // source coordinate for first..last-1
  bool identityRun = false; // source = destination + offset over the range
  int offset = 0;
};

AxisMap BuildAxis(int s0, int s1, int d0, int d1, bool mirror, int srcSize, int dstSize) {
  AxisMap m;
  const int64_t sw = s1 - s0, dw = d1 - d0;
  const int lo = std::max(d0, 0), hi = std::min(d1, dstSize);
  m.first = m.last = lo;
  if (sw <= 0 || dw <= 0 || lo >= hi) return m;
  std::vector<int> idx;
  idx.reserve(size_t(hi - lo));
  int firstValid = -1;
  for (int d = lo; d < hi; ++d) {
    const int64_t i = d - d0;
    int64_t j = (2 * i + 1) * sw / (2 * dw);
    if (mirror) j = sw - 1 - j;
    const int64_t s = s0 + j;
    if (s < 0 || s >= srcSize) {
      if (firstValid >= 0) break;  // the map is monotone: the valid part is one run
      continue;
    }
    if (firstValid < 0) firstValid = d;
    idx.push_back(int(s));
  }
  if (firstValid < 0) return m;
  m.first = firstValid;
  m.last = firstValid + int(idx.size());
  m.index = std::move(idx);
  m.identityRun = !mirror && sw == dw;
  m.offset = m.index.front() - m.first;
  return m;
}

}  // namespace

void StretchCopy(const QImage& src, SRect srcRect, QImage& dst, SRect dstRect) {
  const bool mirrorX = (srcRect.l > srcRect.r) != (dstRect.l > dstRect.r);
  const bool mirrorY = (srcRect.t > srcRect.b) != (dstRect.t > dstRect.b);
  const SRect s = srcRect.Normalized(), d = dstRect.Normalized();
  if (s.Empty() || d.Empty() || src.isNull() || dst.isNull()) return;
  const AxisMap mx = BuildAxis(s.l, s.r, d.l, d.r, mirrorX, src.width(), dst.width());
  const AxisMap my = BuildAxis(s.t, s.b, d.t, d.b, mirrorY, src.height(), dst.height());
  if (mx.first >= mx.last || my.first >= my.last) return;
  const int n = mx.last - mx.first;
  const int* xs = mx.index.data();
  int prevSrcRow = -1;
  uint32_t* prevDst = nullptr;
  for (int y = my.first; y < my.last; ++y) {
    const int sy = my.index[size_t(y - my.first)];
    auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(y)) + mx.first;
    if (sy == prevSrcRow) {
      std::memcpy(out, prevDst, size_t(n) * 4);  // upscaled rows repeat
    } else {
      const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
      if (mx.identityRun) {
        std::memcpy(out, in + mx.first + mx.offset, size_t(n) * 4);
      } else {
        for (int i = 0; i < n; ++i) out[i] = in[xs[i]];
      }
    }
    prevSrcRow = sy;
    prevDst = out;
  }
}

}  // namespace mq
