#pragma once
// Arithmetic with the rounding rules the stored files and layouts rely on.
#include <QString>
#include <cstdint>
#include <optional>

namespace mq {

// a * b / c in 64 bits, rounded halves away from zero; -1 when c is 0 or the
// result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
int64_t Round(double v);

// Toward zero.
int64_t Trunc(double v);

// Integer text as the option files hold it: decimal, or hexadecimal after "$"
// or "0x"; surrounding blanks allowed; no value when it is not a number or
// does not fit in 32 bits.
std::optional<int> ParseInt(const QString& text);

// Clamp for counts read from files before they size a loop.
inline int BoundCount(int n, int maxCount) { return n < 0 ? 0 : (n > maxCount ? maxCount : n); }

}  // namespace mq
