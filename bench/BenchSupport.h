#pragma once
// What the benchmarks share: sizes and counts taken from the environment.
#include <algorithm>
#include <cstdlib>

namespace mqbench {

// The whole number in the environment variable name, kept within lo..hi;
// fallback when it is not set.
inline int EnvInt(const char* name, int fallback, int lo, int hi) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return std::clamp(std::atoi(v), lo, hi);
}

}  // namespace mqbench
