// The run-level 16-bit loops for AVX-512 (F, BW): 32 samples a vector, the
// byte order turned by one shuffle, and the kept bits straight from the
// lanes' mask registers (lane k is bit k, as bit index % 8 of byte index / 8
// is sample index on this little-endian processor). Last, partial vectors go
// through masked loads and stores. Each function carries its own target
// attribute, so nothing another file might share is built for AVX-512.
#include "host/imageio/SampleScaleForms.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstring>

#include "host/imageio/SampleScalePrivate.h"

#define SAMPLESCALE_AVX512 __attribute__((target("avx512f,avx512bw"), always_inline)) inline
#define SAMPLESCALE_AVX512_ENTRY __attribute__((target("avx512f,avx512bw")))

namespace samplescale {
namespace avx512 {

bool Usable() {
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }();
  return usable;
}

namespace {

constexpr size_t kLanes = 32;

// The lanes of the first n < 32.
inline __mmask32 FirstLanes(size_t n) { return __mmask32((uint32_t(1) << n) - 1); }

// Swaps the two bytes of every 16-bit lane: big-endian to machine order and
// back (byte j of each 16-byte part from byte j xor 1).
SAMPLESCALE_AVX512 __m512i Swapped(__m512i v) {
  const __m512i swap = _mm512_set4_epi32(0x0e0f0c0d, 0x0a0b0809, 0x06070405, 0x02030001);
  return _mm512_shuffle_epi8(v, swap);
}

// The lanes whose file sample v needs its kept bit: v odd differs from v > 32768.
SAMPLESCALE_AVX512 __mmask32 NeedsKeptBits(__m512i v) {
  return _mm512_test_epi16_mask(v, _mm512_set1_epi16(1)) ^
         _mm512_cmpgt_epu16_mask(v, _mm512_set1_epi16(int16_t(kHostFull16)));
}

// Host (v + 1) / 2, formed in 17 bits by the rounding average with 0.
SAMPLESCALE_AVX512 __m512i HostOf(__m512i v) { return _mm512_avg_epu16(v, _mm512_setzero_si512()); }

// 2h - ((h > 16384) xor bit) for 0 < h < 32768, h itself for 0, and full
// intensity from 32768 up (where 2h passes 16 bits).
SAMPLESCALE_AVX512 __m512i FileOf(__m512i h, __mmask32 bits) {
  const __mmask32 down = (_mm512_cmpgt_epu16_mask(h, _mm512_set1_epi16(int16_t(kHostFull16 / 2))) ^ bits) &
                         _mm512_test_epi16_mask(h, h);
  const __m512i twice = _mm512_slli_epi16(h, 1);
  const __m512i v = _mm512_mask_sub_epi16(twice, down, twice, _mm512_set1_epi16(1));
  const __mmask32 full = _mm512_cmpge_epu16_mask(h, _mm512_set1_epi16(int16_t(kHostFull16)));
  return _mm512_mask_mov_epi16(v, full, _mm512_set1_epi16(-1));
}

}  // namespace

SAMPLESCALE_AVX512_ENTRY bool HostFromFile16(const uint8_t* fileSamples, size_t count, uint8_t* hostSamples) {
  __mmask32 any = 0;
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const __m512i v = Swapped(_mm512_loadu_si512(fileSamples + 2 * i));
    _mm512_storeu_si512(hostSamples + 2 * i, HostOf(v));
    any |= NeedsKeptBits(v);
  }
  if (i < count) {
    const __mmask32 lanes = FirstLanes(count - i);
    const __m512i v = Swapped(_mm512_maskz_loadu_epi16(lanes, fileSamples + 2 * i));
    _mm512_mask_storeu_epi16(hostSamples + 2 * i, lanes, HostOf(v));
    any |= NeedsKeptBits(v) & lanes;
  }
  return any != 0;
}

SAMPLESCALE_AVX512_ENTRY void SetKeptBits16(const uint8_t* fileSamples, size_t count, uint8_t* bits, size_t first) {
  size_t i = 0;
  for (; i < count && (first + i) % 8 != 0; i++)
    bits[(first + i) / 8] |= uint8_t(NeedsKeptBit(FileSampleAt(fileSamples, i)) << ((first + i) % 8));
  for (; i + kLanes <= count; i += kLanes) {
    const uint32_t word = NeedsKeptBits(Swapped(_mm512_loadu_si512(fileSamples + 2 * i)));
    uint8_t* at = bits + (first + i) / 8;
    uint32_t kept;
    std::memcpy(&kept, at, 4);
    kept |= word;
    std::memcpy(at, &kept, 4);
  }
  if (i < count) {
    const __mmask32 lanes = FirstLanes(count - i);
    const uint32_t word = NeedsKeptBits(Swapped(_mm512_maskz_loadu_epi16(lanes, fileSamples + 2 * i))) & lanes;
    uint8_t* at = bits + (first + i) / 8;
    for (size_t byte = 0; byte < (count - i + 7) / 8; byte++) at[byte] |= uint8_t(word >> (8 * byte));
  }
}

SAMPLESCALE_AVX512_ENTRY void FileFromHost16(const uint8_t* hostSamples, size_t count, const uint8_t* bits,
                                             size_t bytes, size_t first, uint8_t* fileSamples) {
  auto bitsOf = [&](size_t index, size_t n) {
    if (index / 8 + 4 <= bytes) {
      uint32_t word;
      std::memcpy(&word, bits + index / 8, 4);
      return word;
    }
    uint32_t word = 0;
    for (size_t k = 0; k < n; k++) word |= uint32_t(KeptBit(bits, bytes, index + k)) << k;
    return word;
  };
  size_t i = 0;
  for (; i < count && (first + i) % 8 != 0; i++) {
    uint16_t h;
    std::memcpy(&h, hostSamples + 2 * i, 2);
    const uint16_t v = FileFromHostKept(h, KeptBit(bits, bytes, first + i));
    fileSamples[2 * i] = uint8_t(v >> 8);
    fileSamples[2 * i + 1] = uint8_t(v);
  }
  for (; i + kLanes <= count; i += kLanes) {
    const __m512i h = _mm512_loadu_si512(hostSamples + 2 * i);
    _mm512_storeu_si512(fileSamples + 2 * i, Swapped(FileOf(h, bitsOf(first + i, kLanes))));
  }
  if (i < count) {
    const __mmask32 lanes = FirstLanes(count - i);
    const __m512i h = _mm512_maskz_loadu_epi16(lanes, hostSamples + 2 * i);
    _mm512_mask_storeu_epi16(fileSamples + 2 * i, lanes, Swapped(FileOf(h, bitsOf(first + i, count - i))));
  }
}

}  // namespace avx512
}  // namespace samplescale

#else

namespace samplescale {
namespace avx512 {

bool Usable() { return false; }
bool HostFromFile16(const uint8_t*, size_t, uint8_t*) { return false; }
void SetKeptBits16(const uint8_t*, size_t, uint8_t*, size_t) {}
void FileFromHost16(const uint8_t*, size_t, const uint8_t*, size_t, size_t, uint8_t*) {}

}  // namespace avx512
}  // namespace samplescale

#endif
