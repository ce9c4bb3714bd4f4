/*
 * Blends the new frame into the display by the progress p: each colour byte becomes old * (100 -
 * p) div 100 + new * p div 100, and each pixel's fourth byte is set to 0xFF. CrossFade clips to
 * the common size and runs one row function per scan line. PickRow chooses that function once, and
 * each wider version hands its leftover bytes to the narrower one.
 */
#include "transitions/styles/CrossFade.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MQ_CROSSFADE_X86 1
#endif

namespace mq {

namespace {

// x div 100 for 0 <= x <= 25500 (a byte times a percentage): the high half of
// x * 41944, shifted by 6, is the truncated quotient over that whole range.
constexpr uint32_t kDiv100Mul = 41944;
// For example, 25500 gives 1069572000 >> 22 = 255, and 99 gives 0; the product stays below 2^32
// over the whole range.
inline uint32_t Div100(uint32_t x) { return (x * kDiv100Mul) >> 22; }

// One row of bytes: d := d * keep div 100 + s * take div 100, the fourth byte
// of every pixel (unused in RGB32) set back to opaque.
void RowScalar(uint8_t* d, const uint8_t* s, qsizetype n, uint32_t keep, uint32_t take) {
  for (qsizetype i = 0; i < n; ++i) {
    d[i] = uint8_t(Div100(uint32_t(d[i]) * keep) + Div100(uint32_t(s[i]) * take));
    // d starts at a pixel, and the wider versions hand over tails at multiples of 16 or 32 bytes,
    // so i & 3 == 3 always lands on a pixel's fourth byte.
    if ((i & 3) == 3) d[i] = 0xFF;
  }
}

#ifdef MQ_CROSSFADE_X86
// v * f div 100 on eight 16-bit lanes.
__attribute__((target("sse2"))) inline __m128i Part128(__m128i v, __m128i f, __m128i m) {
  // v * f is at most 25500 and fits in 16 bits. mulhi_epu16 reads 41944 as unsigned despite the
  // short cast, and the shift by 6 completes Div100.
  return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, f), m), 6);
}
__attribute__((target("avx2"))) inline __m256i Part256(__m256i v, __m256i f, __m256i m) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(v, f), m), 6);
}

__attribute__((target("sse2"))) void RowSse2(uint8_t* d, const uint8_t* s, qsizetype n, uint32_t keep,
                                             uint32_t take) {
  const __m128i k = _mm_set1_epi16(short(keep)), t = _mm_set1_epi16(short(take));
  const __m128i m = _mm_set1_epi16(short(kDiv100Mul)), z = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  qsizetype i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lo = _mm_add_epi16(Part128(_mm_unpacklo_epi8(dv, z), k, m), Part128(_mm_unpacklo_epi8(sv, z), t, m));
    const __m128i hi = _mm_add_epi16(Part128(_mm_unpackhi_epi8(dv, z), k, m), Part128(_mm_unpackhi_epi8(sv, z), t, m));
    // Every sum is at most 255, so packus only narrows the values back to bytes; the OR sets each
    // fourth byte as RowScalar does.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
  }
  RowScalar(d + i, s + i, n - i, keep, take);
}

__attribute__((target("avx2"))) void RowAvx2(uint8_t* d, const uint8_t* s, qsizetype n, uint32_t keep,
                                             uint32_t take) {
  const __m256i k = _mm256_set1_epi16(short(keep)), t = _mm256_set1_epi16(short(take));
  const __m256i m = _mm256_set1_epi16(short(kDiv100Mul)), z = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // Unpacking and packing both work within 128-bit lanes, so the bytes
    // come back in their order.
    const __m256i lo =
        _mm256_add_epi16(Part256(_mm256_unpacklo_epi8(dv, z), k, m), Part256(_mm256_unpacklo_epi8(sv, z), t, m));
    const __m256i hi =
        _mm256_add_epi16(Part256(_mm256_unpackhi_epi8(dv, z), k, m), Part256(_mm256_unpackhi_epi8(sv, z), t, m));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha));
  }
  RowSse2(d + i, s + i, n - i, keep, take);
}
#endif

using RowFn = void (*)(uint8_t*, const uint8_t*, qsizetype, uint32_t, uint32_t);

RowFn PickRow() {
#ifdef MQ_CROSSFADE_X86
  // Initialises the feature data that __builtin_cpu_supports reads.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return RowAvx2;
  if (__builtin_cpu_supports("sse2")) return RowSse2;
#endif
  return RowScalar;
}

}  // namespace

void CrossFade(const StyleInput& in, QImage& display) {
  // As a function-local static, row is picked on the first call only.
  static const RowFn row = PickRow();
  const int p = std::clamp(in.progress, 0, 100);
  const QImage& src = in.newFrame;
  const int w = std::min({src.width(), display.width(), in.g.W > 0 ? in.g.W : src.width()});
  const int h = std::min({src.height(), display.height(), in.g.H > 0 ? in.g.H : src.height()});
  if (w <= 0 || h <= 0) return;
  if (src.depth() != 32 || display.depth() != 32) return;
  const qsizetype bytes = qsizetype(w) * 4;
  // keep and take sum to 100, so each byte stays within 0..255. At p 25, an old byte of 200 and a
  // new byte of 100 give 150 + 25 = 175.
  for (int y = 0; y < h; ++y) row(display.scanLine(y), src.constScanLine(y), bytes, uint32_t(100 - p), uint32_t(p));
}

}  // namespace mq
