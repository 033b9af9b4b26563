// Private to color/: how a converted value becomes a sample. Every value is
// clamped before it is truncated, so no out-of-range or NaN value ever reaches
// an integer conversion.
#pragma once

#include <cstdint>

namespace colorstore {

constexpr double kMax8 = 255.0;
constexpr double kMax16 = 32768.0;  // the host's full 16-bit intensity

// 0 below 0 or for NaN, 255 above 255, otherwise truncated toward zero.
inline uint8_t Clamp8(double v) {
  if (!(v >= 0.0)) return 0;
  if (v > kMax8) return 255;
  return static_cast<uint8_t>(v);
}

// 0 below 0 or for NaN, 32768 above 32768, otherwise truncated toward zero.
inline uint16_t Clamp16(double v) {
  if (!(v >= 0.0)) return 0;
  if (v > kMax16) return 32768;
  return static_cast<uint16_t>(v);
}

}  // namespace colorstore
