/*
 * Integer helpers with fixed rounding and range rules: bad input (a zero divisor, overflow,
 * non-finite values, text that is no number) yields -1, 0 or no value rather than an error.
 */
#include "platform/Numbers.h"

#include <cmath>
#include <limits>

namespace mq {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t num = int64_t(a) * int64_t(b);
  // Division truncates toward zero and the remainder takes the sign of num: 7*1/2 gives q 3 and r
  // 1, and 2*1 >= 2 moves q to 4; -7*1/2 gives -3 and -1, then -4.
  int64_t q = num / c;
  const int64_t r = num % c;
  // Halves away from zero: compare twice the remainder with the divisor.
  if (r != 0 && 2 * std::llabs(r) >= std::llabs(int64_t(c))) q += ((num < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return int(q);
}

int64_t Round(double v) {
  if (!std::isfinite(v)) return 0;
  const double f = std::floor(v);
  const double diff = v - f;
  int64_t r = int64_t(f);
  // Ties go to the even neighbour: for -2.5, floor gives -3, whose remainder -1 is odd, so the
  // result is -2.
  if (diff > 0.5 || (diff == 0.5 && (r % 2 != 0))) ++r;
  return r;
}

int64_t Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  return int64_t(v);
}

std::optional<int> ParseInt(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool neg = false;
  qsizetype i = 0;
  if (t[0] == u'-' || t[0] == u'+') {
    neg = t[0] == u'-';
    i = 1;
  }
  int base = 10;
  if (i < t.size() && t[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 16 && !neg) return int(uint32_t(v));  // "$FFFFFFFF" is -1, as a 32-bit value
  if (neg) {
    // INT_MAX + 1 is let through so that "-2147483648" parses.
    if (v > uint64_t(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    return int(-int64_t(v));
  }
  if (v > uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
  return int(v);
}

}  // namespace mq
