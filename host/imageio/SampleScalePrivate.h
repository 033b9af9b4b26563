// Private to imageio/: the pieces of the 16-bit sample mapping that the
// portable loops (SampleScale.cpp) and the AVX-512 ones
// (SampleScaleAVX512.cpp) share.
#pragma once

#include <cstdint>

namespace samplescale {

constexpr uint32_t kHostFull16 = 32768;
constexpr uint32_t kFileFull16 = 65535;

// The full-range forms with their divisors as constants, which the compiler
// turns into multiplications; in 32 bits, since no product can pass 2^32.
inline uint16_t HostFromFullRange(uint32_t fileSample) {
  return uint16_t((fileSample * kHostFull16 + kFileFull16 / 2) / kFileFull16);
}

// A filter may hand back samples above full intensity; they stay at full.
inline uint16_t FileFromHost(uint16_t hostSample) {
  uint32_t v = (uint32_t(hostSample) * kFileFull16 + kHostFull16 / 2) / kHostFull16;
  return uint16_t(v > kFileFull16 ? kFileFull16 : v);
}

// On the full range the mapping has closed forms: file sample v gives host
// (v + 1) / 2, so host h (0 < h < 32768) stands for 2h - 1 and 2h; the
// writer chooses 2h up to h = 16384 and 2h - 1 above. So v needs its kept
// bit exactly when (v odd) differs from (v > 32768), and the writer gives
// 2h - ((h > 16384) xor bit), with 0 and full intensity (one file sample
// each) and values above it as they were.
inline uint32_t FileSampleAt(const uint8_t* p, size_t i) { return (uint32_t(p[2 * i]) << 8) | p[2 * i + 1]; }
inline unsigned NeedsKeptBit(uint32_t v) { return (v & 1u) ^ unsigned(v > kHostFull16); }
inline uint16_t FileFromHostKept(uint32_t h, uint32_t bit) {
  const uint32_t v = 2 * h - ((unsigned(h > kHostFull16 / 2) ^ bit) & unsigned(h != 0));
  return uint16_t(v > kFileFull16 ? kFileFull16 : v);
}

// Bit `index` of a document's kept bits, 0 past their end.
inline unsigned KeptBit(const uint8_t* bits, size_t bytes, size_t index) {
  return index / 8 < bytes ? (bits[index / 8] >> (index % 8)) & 1u : 0u;
}

}  // namespace samplescale
