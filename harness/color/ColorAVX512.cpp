// The 8-bit conversions for AVX-512 with VBMI, a block of 64 pixels at a
// time straight from the interleaved bytes: byte permutes take the block's
// samples apart (into 32-bit lanes of 16 pixels, or planes of 64) and put
// the results back together. The loads and stores are whole vectors that
// never overlap a store of the block before (this processor family forwards
// no store to a load that overlaps it only in part, and masked stores are
// slow); the last, partial block goes through a buffer on the stack, so no
// byte outside the pixels is read or written.
// Every sample is the plain formulas' (ColorLabPlain.cpp,
// ColorCMYKPlain.cpp): RGB to Lab is exact on integers; the other three take
// single-precision shortcuts that follow the formulas' algebra rather than
// their steps (with explicit fused multiply-adds), each within a bound
// written beside it, and have the formula convert again the pixels that lie
// within a margin of a rounding step. The formulas' own steps (the plain
// routines, and RGB to CMYK's vector form of them) round as the scalar code
// does, and the folder is built without contraction.
// Each function carries its own target attribute, so nothing in this file
// that another file might share is built for AVX-512.
#include "harness/color/ColorAVX512.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// GCC 12's own intrinsics start some results from an undefined vector and
// then warn of it where they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <array>
#include <cstddef>
#include <cstring>

#include "harness/color/ColorPrivate.h"

#define COLOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline

namespace colorstore {
namespace avx512 {

bool Usable() {
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  }();
  return usable;
}

namespace {

constexpr int32_t kBlock = 64;

COLOR_AVX512 __m512i Index(const uint8_t* index) { return _mm512_load_si512(index); }

// The last n < 64 pixels, through a buffer on the stack.
template <int inSize, int outSize, typename BlockFn>
COLOR_AVX512 void Tail(const uint8_t* in, uint8_t* out, int32_t n, const BlockFn& block) {
  alignas(64) uint8_t buffer[4 * kBlock] = {};
  std::memcpy(buffer, in, size_t(n) * inSize);
  block(buffer, buffer);
  std::memcpy(out, buffer, size_t(n) * outSize);
}

// The walk of every form: a block of 64 pixels at a time, each read whole
// before any of it is written (block(in, out)). Forwards where the pixels
// shrink or keep their size: block [f, f + 64) is read from inSize × f on
// and written from outSize × f on, never past the block's own input, so
// nothing a later block still has to read is overwritten. Backwards where
// they grow, from the partial block at the end: every block before the one
// in hand ends below its input.
template <int inSize, int outSize, typename BlockFn>
COLOR_AVX512 void Blocks(uint8_t* samples, int32_t count, const BlockFn& block) {
  const int32_t whole = count - count % kBlock;
  if (outSize <= inSize) {
    for (int32_t f = 0; f < whole; f += kBlock) block(samples + inSize * ptrdiff_t(f), samples + outSize * ptrdiff_t(f));
    if (whole < count)
      Tail<inSize, outSize>(samples + inSize * ptrdiff_t(whole), samples + outSize * ptrdiff_t(whole), count - whole,
                            block);
  } else {
    if (whole < count)
      Tail<inSize, outSize>(samples + inSize * ptrdiff_t(whole), samples + outSize * ptrdiff_t(whole), count - whole,
                            block);
    for (int32_t f = whole - kBlock; f >= 0; f -= kBlock)
      block(samples + inSize * ptrdiff_t(f), samples + outSize * ptrdiff_t(f));
  }
}

// Lanes 0..7 and 8..15 widened to double, and two halves back to single.
COLOR_AVX512 __m512d Low(__m512 v) { return _mm512_cvtps_pd(_mm512_castps512_ps256(v)); }
COLOR_AVX512 __m512d High(__m512 v) {
  return _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)));
}
COLOR_AVX512 __m512 Single(__m512d low, __m512d high) {
  const __m256d l = _mm256_castps_pd(_mm512_cvtpd_ps(low)), h = _mm256_castps_pd(_mm512_cvtpd_ps(high));
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(l), h, 1));
}
COLOR_AVX512 __m512d Set(double v) { return _mm512_set1_pd(v); }
COLOR_AVX512 __m512 Set(float v) { return _mm512_set1_ps(v); }

// The single-precision shortcuts. The formula's sample is trunc(float(v))
// of its value v, clamped to 0..255, so it changes only where v crosses a
// whole number from 1 to 255, and a value v' computed with other roundings
// gives the same sample wherever it lies farther from those than |v' - v|
// plus float's half step (below 2^-15 under 512) can be. Each kernel bounds
// that difference, by adding up how far each of its steps can move the
// value (a rounding moves a value below 512 by at most 2^-15, a
// single-precision constant by a 2^-24th of the value) or by going through
// every pair of inputs its value depends on, takes a margin a few times that
// bound, and has the formula convert again the lanes within the margin of
// one of those steps: a fraction of a percent of the benchmark's pixels (a
// picture whose values sit on a step costs more time, never a sample).

// Lanes of whole values, truncated (every value here lies far inside the
// 32-bit range), then clamped to 0..255 by the saturating packs: the
// formula's Clamp8. The packs leave sample s of pixel 4l + i at byte
// 16l + 4s + i; one permute puts it back at byte 4(4l + i) + s.
constexpr std::array<uint8_t, 64> Unpack() {
  std::array<uint8_t, 64> index{};
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 4; s++) index[size_t(4 * p + s)] = uint8_t(16 * (p / 4) + 4 * s + p % 4);
  return index;
}
alignas(64) constexpr std::array<uint8_t, 64> kUnpack = Unpack();

COLOR_AVX512 __m512i Trunc(__m512 v) { return _mm512_cvttps_epi32(v); }
COLOR_AVX512 __m512i PackSamples(__m512i s0, __m512i s1, __m512i s2, __m512i s3) {
  const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(s0, s1), _mm512_packs_epi32(s2, s3));
  return _mm512_permutexvar_epi8(Index(kUnpack.data()), bytes);
}

// The two Lab forms take a whole block of 64 pixels at once, in planes: a
// plane is one sample of each of the block's pixels, a byte each, in the
// order the saturating packs leave them. Packing 16-bit lanes of pixels
// 0..31 with those of pixels 32..63 puts pixel p at byte PlaneAt(p).
constexpr int PlaneAt(int p) { return p < 32 ? 16 * (p / 8) + p % 8 : 16 * ((p - 32) / 8) + 8 + (p - 32) % 8; }

// Three planes back into the block's three vectors: byte x of vector r is
// sample s of pixel p (64r + x = 3p + s), read from plane s at PlaneAt(p);
// one two-source permute takes planes 0 and 1, and a masked one merges in
// plane 2 (the same index: it reads its low six bits only).
constexpr std::array<uint8_t, 192> Interleave3() {
  std::array<uint8_t, 192> index{};
  for (int x = 0; x < 192; x++) index[size_t(x)] = uint8_t((x % 3 == 1 ? 64 : 0) + PlaneAt(x / 3));
  return index;
}
constexpr uint64_t ThirdSamples(int r) {
  uint64_t bits = 0;
  for (int x = 0; x < 64; x++)
    if ((64 * r + x) % 3 == 2) bits |= uint64_t(1) << x;
  return bits;
}
alignas(64) constexpr std::array<uint8_t, 192> kInterleave3 = Interleave3();
constexpr __mmask64 kThirdSamples[3] = {ThirdSamples(0), ThirdSamples(1), ThirdSamples(2)};

COLOR_AVX512 void StorePlanes(__m512i p0, __m512i p1, __m512i p2, uint8_t* out) {
  for (int r = 0; r < 3; r++) {
    const __m512i index = Index(&kInterleave3[size_t(64 * r)]);
    const __m512i two = _mm512_permutex2var_epi8(p0, index, p1);
    _mm512_storeu_si512(out + 64 * r, _mm512_mask_permutexvar_epi8(two, kThirdSamples[r], index, p2));
  }
}

// Lab to RGB. The lightness curve Y of L is read for all 64 pixels at once
// from four planes of 256 bytes, byte k of every entry's bits in plane k:
// two permutes of 128 entries and a choice by the index's top bit a plane,
// then two rounds of unpacks put the four bytes of each entry together in
// the 32-bit lanes of four vectors of 16 pixels. For that the block's L
// bytes are gathered so that byte 16k + 4q + i is pixel 16q + 4k + i.
constexpr std::array<uint8_t, 64> LightnessOrder() {
  std::array<uint8_t, 64> index{};
  for (int x = 0; x < 64; x++) index[size_t(x)] = uint8_t(3 * (16 * (x % 16 / 4) + 4 * (x / 16) + x % 4) % 128);
  return index;
}
constexpr uint64_t LastVectorsL() {
  uint64_t bits = 0;
  for (int x = 0; x < 64; x++)
    if (3 * (16 * (x % 16 / 4) + 4 * (x / 16) + x % 4) >= 128) bits |= uint64_t(1) << x;
  return bits;
}
alignas(64) constexpr std::array<uint8_t, 64> kLightnessOrder = LightnessOrder();

COLOR_AVX512 __m512i PlaneLookup(const uint8_t* plane, __m512i index, __mmask64 upper) {
  const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(plane), index, _mm512_loadu_si512(plane + 64));
  const __m512i high =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(plane + 128), index, _mm512_loadu_si512(plane + 192));
  return _mm512_mask_blend_epi8(upper, low, high);
}
COLOR_AVX512 void LightnessOfL(const __m512i v[3], const uint8_t* planes, __m512 Y[4]) {
  const __m512i order = Index(kLightnessOrder.data());
  const __m512i L =
      _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(v[0], order, v[1]), LastVectorsL(), order, v[2]);
  const __mmask64 upper = _mm512_movepi8_mask(L);
  const __m512i b0 = PlaneLookup(planes, L, upper), b1 = PlaneLookup(planes + 256, L, upper);
  const __m512i b2 = PlaneLookup(planes + 512, L, upper), b3 = PlaneLookup(planes + 768, L, upper);
  const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1);
  const __m512i low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
  Y[0] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(low01, low23));
  Y[1] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(low01, low23));
  Y[2] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(high01, high23));
  Y[3] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(high01, high23));
}

// a and b of group q (pixels 16q..16q + 15) as the floats 2^23 + sample,
// straight from one permute each: the sample in the low byte, the exponent
// of 2^23 from a constant vector. Group q's bytes lie in one window: the
// block's vectors 0 and 2, and the two shifted by 48 and 96 bytes.
constexpr std::array<uint8_t, 512> AAndB() {
  std::array<uint8_t, 512> index{};
  for (int q = 0; q < 4; q++)
    for (int s = 1; s <= 2; s++)
      for (int j = 0; j < 16; j++) {
        uint8_t* lane = &index[size_t(128 * q + 64 * (s - 1) + 4 * j)];
        lane[0] = uint8_t((q == 3 ? 16 : 0) + 3 * j + s);
        lane[1] = lane[2] = 64;  // zero
        lane[3] = 65;            // 0x4B
      }
  return index;
}
alignas(64) constexpr std::array<uint8_t, 512> kAAndB = AAndB();

// Lab to RGB's shortcut. The formula's sample is its value v truncated and
// clamped to 0..255. The shortcut's value v' lies within m of v (the bound
// below); it forms w = v' + m scaled by 2^16 and truncates that: for w >= 0
// the upper 16 bits are the floor of w and the lower 16 its fraction (a
// negative w clamps to 0 all the same). Where that fraction is 2m or more,
// v' lies between k + m and k + 1 - m for a whole k, so v lies between k
// and k + 1 and the sample is k, clamped; the formula converts again the
// pixels with a fraction under 2m (one in 1,400 of the benchmark's).
// The bound, in steps of 2^-16 (half float's step from 256 to 512): Y is
// the table's entry and 3a/2 exact; 2b/5 is off by 0.25 (its rounding)
// and 0.1 (its constant's), its sum with 1/2 - 128 × 2/5 + m by 0.125 for
// the constant and 0.125 for the rounding; the sum with Y and then with
// 3a/2 by 1 each: 2.6 for R and G. For B, twice 2b/5 with its constant in
// one rounding by 0.7 + 0.25 + 0.25, then the sum with Y by 1: 2.2. The
// formula's own value lies within 1/3 (b × 1.2 rounded to float, over 3 or
// times 2/3) + 1 (its last rounding) of the exact sum. Under 4 in all
// (2^-14), and m is twice that.
constexpr float kLabMargin = 1.0f / 8192;
constexpr int kLabNear = int(2 * kLabMargin * 65536);  // 2m in 16-bit fraction units

// The 16-bit halves of 32-bit lanes, pixels 0..31 from two vectors of 16:
// the upper ones (the floors) first, then the lower ones (the fractions).
constexpr std::array<uint16_t, 64> HalvesOrder() {
  std::array<uint16_t, 64> index{};
  for (int i = 0; i < 32; i++) {
    index[size_t(i)] = uint16_t(2 * i + 1);
    index[size_t(32 + i)] = uint16_t(2 * i);
  }
  return index;
}
alignas(64) constexpr std::array<uint16_t, 64> kHalves = HalvesOrder();

// Three 16-bit lanes of x (w × 2^16 truncated) of four groups: the plane
// of their floors, clamped by the pack, and their fractions.
COLOR_AVX512 void FloorsAndFractions(const __m512i x[4], __m512i* plane, __m512i fraction[2]) {
  const __m512i upper = Index(reinterpret_cast<const uint8_t*>(&kHalves[0]));
  const __m512i lower = Index(reinterpret_cast<const uint8_t*>(&kHalves[32]));
  *plane =
      _mm512_packus_epi16(_mm512_permutex2var_epi16(x[0], upper, x[1]), _mm512_permutex2var_epi16(x[2], upper, x[3]));
  fraction[0] = _mm512_permutex2var_epi16(x[0], lower, x[1]);
  fraction[1] = _mm512_permutex2var_epi16(x[2], lower, x[3]);
}

// The formula for pixel first + i of every bit i of near, its curve from
// the planes.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), noinline, cold)) void LabToRGBAgain(
    const uint8_t* in, const uint8_t* planes, uint32_t near, int32_t first, uint8_t* out) {
  for (; near != 0; near &= near - 1) {
    const int32_t p = first + __builtin_ctz(near);
    const uint8_t* pixel = in + 3 * p;
    const uint32_t bits = uint32_t(planes[pixel[0]]) | uint32_t(planes[256 + pixel[0]]) << 8 |
                          uint32_t(planes[512 + pixel[0]]) << 16 | uint32_t(planes[768 + pixel[0]]) << 24;
    float Y;
    std::memcpy(&Y, &bits, sizeof Y);
    const Triple rgb = LabCombine(Y, LabA(pixel[1], kCentre8), LabB(pixel[2], kCentre8));
    out[3 * p] = Clamp8(rgb.x);
    out[3 * p + 1] = Clamp8(rgb.y);
    out[3 * p + 2] = Clamp8(rgb.z);
  }
}

COLOR_AVX512 void LabToRGBBlock(const uint8_t* in, uint8_t* out, const uint8_t* planes) {
  const __m512i v[3] = {_mm512_loadu_si512(in), _mm512_loadu_si512(in + 64), _mm512_loadu_si512(in + 128)};
  __m512 Y[4];
  LightnessOfL(v, planes, Y);
  const __m512i window[4] = {v[0], _mm512_alignr_epi32(v[1], v[0], 12), _mm512_alignr_epi32(v[2], v[1], 8), v[2]};
  const __m512i exponent = _mm512_set1_epi32(0x4B00);  // byte 1 is 2^23's top byte
  constexpr float kScale = 65536.0f;
  constexpr float kTwo23 = 8388608.0f;
  const float fifths = float(kBScale * kThird);  // b's share, 2/5
  __m512i x[3][4];
  for (int q = 0; q < 4; q++) {
    const __m512 a =
        _mm512_castsi512_ps(_mm512_permutex2var_epi8(window[q], Index(&kAAndB[size_t(128 * q)]), exponent));
    const __m512 b =
        _mm512_castsi512_ps(_mm512_permutex2var_epi8(window[q], Index(&kAAndB[size_t(128 * q + 64)]), exponent));
    // 3/2 (a - 128) × 2^16, exact: the product and the constant are.
    const float halfAScale = float(kAScale * 0.5) * kScale;
    const __m512 halfA = _mm512_fmadd_ps(a, Set(halfAScale), Set(-halfAScale * (kTwo23 + float(kCentre8))));
    const __m512 fifthsB = _mm512_fmadd_ps(b, Set(fifths), Set(-fifths * kTwo23));  // 2/5 b, rounded once
    const __m512 thirdB = _mm512_add_ps(fifthsB, Set(float(kRound + kLabMargin - kCentre8 * kBScale * kThird)));
    const __m512 twoThirdsB = _mm512_fmadd_ps(
        fifthsB, Set(-2.0f * kScale), Set(float((kRound + kLabMargin + kCentre8 * kBScale * kTwoThirds) * 65536.0)));
    const __m512 YB = _mm512_add_ps(Y[q], thirdB);
    x[0][q] = Trunc(_mm512_fmadd_ps(YB, Set(kScale), halfA));
    x[1][q] = Trunc(_mm512_fmsub_ps(YB, Set(kScale), halfA));
    x[2][q] = Trunc(_mm512_fmadd_ps(Y[q], Set(kScale), twoThirdsB));
  }
  __m512i plane[3], fraction[3][2];
  for (int s = 0; s < 3; s++) FloorsAndFractions(x[s], &plane[s], fraction[s]);
  const __m512i nearest0 = _mm512_min_epu16(_mm512_min_epu16(fraction[0][0], fraction[1][0]), fraction[2][0]);
  const __m512i nearest1 = _mm512_min_epu16(_mm512_min_epu16(fraction[0][1], fraction[1][1]), fraction[2][1]);
  const __m512i near = _mm512_set1_epi16(kLabNear);
  StorePlanes(plane[0], plane[1], plane[2], out);
  if (_mm512_cmplt_epu16_mask(_mm512_min_epu16(nearest0, nearest1), near) != 0) {
    alignas(64) uint8_t pixels[3 * kBlock];
    for (int r = 0; r < 3; r++) _mm512_store_si512(pixels + 64 * r, v[r]);
    LabToRGBAgain(pixels, planes, _mm512_cmplt_epu16_mask(nearest0, near), 0, out);
    LabToRGBAgain(pixels, planes, _mm512_cmplt_epu16_mask(nearest1, near), 32, out);
  }
}

// RGB to Lab, wholly on integers and exact. The formula's a is
// 128 + (R - G) × 0.33333 and its b 128 + (R + G - 2B) / 2 × 0.83333, each
// rounded to float and truncated; both lie at least a twelfth from a whole
// number but where 3 divides R - G (12 divides R + G - 2B), and there
// 0.33333 (0.83333) less than 1/3 (5/6) puts them a little below it when the
// difference is positive and a little above it when negative, farther than
// float's rounding can move them. So a = 128 + floor((R - G) × 21845 / 2^16)
// and b = 128 + floor((R + G - 2B) × 27306 / 2^16), which err the same way
// (by 5 × 10^-6 and 10^-5 of the difference, under a 192nd): one
// multiply-high of a 16-bit lane each, clamped by a signed pack. Every
// difference is checked in the tests (every input is). L is one entry of
// 768 bytes by R + G + B: six permutes of 128 entries by its low seven bits
// and a choice by bits 7 to 9, for all 64 pixels at once.

// The samples s of pixels 0..31 and 32..63 into the low bytes of 16-bit
// lanes.
constexpr std::array<uint8_t, 384> Words3() {
  std::array<uint8_t, 384> index{};
  for (int s = 0; s < 3; s++)
    for (int h = 0; h < 2; h++)
      for (int j = 0; j < 32; j++) index[size_t(128 * s + 64 * h + 2 * j)] = uint8_t(3 * (32 * h + j) + s - 64 * h);
  return index;
}
alignas(64) constexpr std::array<uint8_t, 384> kWords3 = Words3();
constexpr __mmask64 kLowBytesOfWords = 0x5555555555555555ULL;

// The low and high bytes of the sums of pixels 0..31 and 32..63, as planes.
constexpr std::array<uint8_t, 128> SumBytes() {
  std::array<uint8_t, 128> index{};
  for (int b = 0; b < 2; b++)
    for (int p = 0; p < 64; p++) index[size_t(64 * b + PlaneAt(p))] = uint8_t((p < 32 ? 2 * p : 64 + 2 * (p - 32)) + b);
  return index;
}
alignas(64) constexpr std::array<uint8_t, 128> kSumBytes = SumBytes();

COLOR_AVX512 __m512i Part(const uint8_t* table, __m512i index) {
  return _mm512_permutex2var_epi8(_mm512_loadu_si512(table), index, _mm512_loadu_si512(table + 64));
}
COLOR_AVX512 __m512i LightnessOfSum(const uint8_t* table, const __m512i sum[2]) {
  const __m512i low = _mm512_permutex2var_epi8(sum[0], Index(&kSumBytes[0]), sum[1]);
  const __m512i high = _mm512_permutex2var_epi8(sum[0], Index(&kSumBytes[64]), sum[1]);
  const __mmask64 b7 = _mm512_movepi8_mask(low);
  const __mmask64 b8 = _mm512_test_epi8_mask(high, _mm512_set1_epi8(1));
  const __mmask64 b9 = _mm512_test_epi8_mask(high, _mm512_set1_epi8(2));
  const __m512i q0 = _mm512_mask_blend_epi8(b7, Part(table, low), Part(table + 128, low));
  const __m512i q1 = _mm512_mask_blend_epi8(b7, Part(table + 256, low), Part(table + 384, low));
  const __m512i q2 = _mm512_mask_blend_epi8(b7, Part(table + 512, low), Part(table + 640, low));
  return _mm512_mask_blend_epi8(b9, _mm512_mask_blend_epi8(b8, q0, q1), q2);
}

COLOR_AVX512 void RGBToLabBlock(const uint8_t* in, uint8_t* out, const uint8_t* lightness) {
  const __m512i v0 = _mm512_loadu_si512(in), v1 = _mm512_loadu_si512(in + 64), v2 = _mm512_loadu_si512(in + 128);
  __m512i sum[2], a[2], b[2];
  for (int h = 0; h < 2; h++) {
    const __m512i R =
        _mm512_maskz_permutex2var_epi8(kLowBytesOfWords, h ? v1 : v0, Index(&kWords3[size_t(64 * h)]), h ? v2 : v1);
    const __m512i G = _mm512_maskz_permutex2var_epi8(kLowBytesOfWords, h ? v1 : v0,
                                                     Index(&kWords3[size_t(128 + 64 * h)]), h ? v2 : v1);
    const __m512i B = _mm512_maskz_permutex2var_epi8(kLowBytesOfWords, h ? v1 : v0,
                                                     Index(&kWords3[size_t(256 + 64 * h)]), h ? v2 : v1);
    const __m512i RG = _mm512_add_epi16(R, G);
    sum[h] = _mm512_add_epi16(RG, B);
    a[h] = _mm512_mulhi_epi16(_mm512_sub_epi16(R, G), _mm512_set1_epi16(21845));
    b[h] = _mm512_mulhi_epi16(_mm512_sub_epi16(_mm512_sub_epi16(RG, B), B), _mm512_set1_epi16(27306));
  }
  const __m512i centre = _mm512_set1_epi8(char(0x80));  // + 128 on the clamped -128..127
  StorePlanes(LightnessOfSum(lightness, sum), _mm512_xor_si512(_mm512_packs_epi16(a[0], a[1]), centre),
              _mm512_xor_si512(_mm512_packs_epi16(b[0], b[1]), centre), out);
}

struct LabToRGBBlocks {
  const uint8_t* planes;
  COLOR_AVX512 void operator()(const uint8_t* in, uint8_t* out) const { LabToRGBBlock(in, out, planes); }
};
struct RGBToLabBlocks {
  const uint8_t* lightness;
  COLOR_AVX512 void operator()(const uint8_t* in, uint8_t* out) const { RGBToLabBlock(in, out, lightness); }
};

// CMYK to RGB by the formula's algebra rather than its steps. With
// q = kInv255, ink = (255 - C) q, k = (255 - K) q + kBlackOffset8 and
// w = 1 - k = K q - kBlackOffset8 (as 255 q = 1 up to 2^-53), the light over
// black 255 - 255 (ink w + k) is 255 w (1 - ink) = w C; t = ink w + k passes
// 1 only where that would be negative, so the light is max(w C, 0). For
// black sample K = 0, w < 0 and the formula's every light is exactly 0 (its
// t >= 1 in float too: fl(c w) >= w = 1 - k exactly); for every other K,
// w > 0 and r, g, b are w times sums of C, M and Y (the gains, the mean and
// the keep/pull mix in the formula's own constants): P = pull x mean, then
// each channel's own share plus P (green's pull twice blue's and red's).
// How far the formula's float steps can move its value from that, in units
// of u = 2^-24: the inks and black, w and t move the light by at most
// 255 x 4u, 255 t and 255 less it by 256u more (1276u); the gains, the two
// sums of the mean and the mean leave it within 1873u, and the mix gives
// r, g, b within 1881u, 1643u and 1473u. This form's own: w by 1.5u, P by
// 107u, the three sums by 598u, 495u and 409u, and w times them plus the
// margin by another 1.5u x 286 and 256u: 1282u, 1134u and 1002u. Under
// 3200u < 2^-12 in all; the margin is about 2.5 times that, as with the
// other shortcuts.
//
// Each value u is formed lifted by the margin and 65536 times over (both
// exact), so that one truncation X = trunc(65536 u) holds the sample
// floor(u) in its upper half and 65536 frac(u), truncated, in its lower.
// Where frac(u) is at least twice the margin and u at least 1, the
// formula's value lies strictly between floor(u) and floor(u) + 1; where u
// is below 1, the formula's value is below 1 and its sample 0 (for black
// sample 0, u is at most the margin and every sample of the formula 0).
// Every other lane is converted again by the formula: those whose lower
// half is under 2 x 65536 x margin, but for pixels with C = M = Y = 0,
// whose every value is the margin exactly (sample 0), so that an area of
// full ink takes no second pass.
constexpr float kCMYKMargin = 1.0f / 2048;
constexpr float kFixed = 65536.0f;
constexpr int kNearStep = 0xFFFF & ~int(2 * kCMYKMargin * kFixed - 1);  // the lower half's bits at or above it
static_assert((int(2 * kCMYKMargin * kFixed) & int(2 * kCMYKMargin * kFixed - 1)) == 0,
              "twice the margin is a power of two");

// Byte s of every 32-bit lane, as its whole lane, in one byte shuffle
// (within each 16-byte part; index 0x80 gives a zero byte).
COLOR_AVX512 __m512 SampleValue(__m512i pixels, int s) {
  const __m512i byte = _mm512_set4_epi32(int(0x8080800Cu + unsigned(s)), int(0x80808008u + unsigned(s)),
                                         int(0x80808004u + unsigned(s)), int(0x80808000u + unsigned(s)));
  return _mm512_cvtepi32_ps(_mm512_shuffle_epi8(pixels, byte));
}

// 16 pixels' X = trunc(65536 u) of r, g, b, and the lanes to convert again.
struct FixedRGB {
  __m512i x[3];
  __mmask16 unsure;
};

COLOR_AVX512 FixedRGB CMYKToFixedRGB(__m512i pixels) {
  using namespace finish8;
  static_assert(kGreenPull == 2 * kRedPull && kBluePull == kRedPull, "the mix shares one pull");
  constexpr double kPull = kRedPull * double(kMeanThird);
  const __m512 C = _mm512_cvtepi32_ps(_mm512_and_si512(pixels, _mm512_set1_epi32(0xFF)));
  const __m512 M = SampleValue(pixels, 1), Y = SampleValue(pixels, 2);
  const __m512 K = _mm512_cvtepi32_ps(_mm512_srli_epi32(pixels, 24));
  const __m512 w = _mm512_fmadd_ps(K, Set(float(cmyk::kInv255) * kFixed), Set(float(-cmyk::kBlackOffset8) * kFixed));
  const __m512 pull =
      _mm512_fmadd_ps(C, Set(float(kPull * kRedGain)),
                      _mm512_fmadd_ps(M, Set(float(kPull)), _mm512_mul_ps(Y, Set(float(kPull * kBlueGain)))));
  const __m512 r = _mm512_fmadd_ps(C, Set(float(kRedKeep * kRedGain)), pull);
  const __m512 g = _mm512_fmadd_ps(M, Set(float(kGreenKeep)), _mm512_add_ps(pull, pull));
  const __m512 b = _mm512_fmadd_ps(Y, Set(float(kBlueKeep * kBlueGain)), pull);
  const __m512 m = Set(kCMYKMargin * kFixed);
  const __m512i xr = Trunc(_mm512_fmadd_ps(r, w, m)), xg = Trunc(_mm512_fmadd_ps(g, w, m));
  const __m512i xb = Trunc(_mm512_fmadd_ps(b, w, m));
  const __m512i least = _mm512_min_epu16(_mm512_min_epu16(xr, xg), xb);  // the lower halves' least
  const __mmask16 inked = _mm512_test_epi32_mask(pixels, _mm512_set1_epi32(0xFFFFFF));
  return {{xr, xg, xb}, _mm512_mask_testn_epi32_mask(inked, least, _mm512_set1_epi32(kNearStep))};
}

// The block's samples: every channel's upper halves gathered by a word
// permute of two channels and clamped to 0..255 by the saturating pack,
// then three byte permutes of two packed vectors each. Groups a, b, c, d
// (pixels 0..15, .., 48..63) are packed as {b r, b g, b b, a r},
// {c r, c g, c b, d r} and {a g, a b, d g, d b}, so that every output
// vector draws on two of them: pixels 0..21 on the first and third, 21..42
// on the first two, 42..63 on the last two.
struct Channel {
  int group, channel;
};
constexpr Channel kPacked[3][4] = {
    {{1, 0}, {1, 1}, {1, 2}, {0, 0}}, {{2, 0}, {2, 1}, {2, 2}, {3, 0}}, {{0, 1}, {0, 2}, {3, 1}, {3, 2}}};
constexpr int kPackedFrom[3][2] = {{0, 2}, {0, 1}, {1, 2}};  // the packed vectors of each output vector

// Where the pack puts 16-bit word i of its first (h = 0) or second source:
// 128-bit part i / 8 takes 8 words of each, the first source's first.
constexpr int PackedByte(int h, int i) { return 16 * (i / 8) + 8 * h + i % 8; }
constexpr int PackedVector(int group, int channel) {
  for (int v = 0; v < 3; v++)
    for (int c = 0; c < 4; c++)
      if (kPacked[v][c].group == group && kPacked[v][c].channel == channel) return v;
  return -1;
}
constexpr int PackedOffset(int group, int channel, int j) {
  for (int v = 0; v < 3; v++)
    for (int c = 0; c < 4; c++)
      if (kPacked[v][c].group == group && kPacked[v][c].channel == channel) return PackedByte(c / 2, 16 * (c % 2) + j);
  return -1;
}
constexpr std::array<uint16_t, 32> UpperHalves() {
  std::array<uint16_t, 32> index{};
  for (int i = 0; i < 32; i++) index[size_t(i)] = uint16_t(2 * i + 1);  // lanes 0..15 of the first, then the second
  return index;
}
constexpr std::array<uint8_t, 192> PackedToPixels() {
  std::array<uint8_t, 192> index{};
  for (int x = 0; x < 192; x++) {
    const int pixel = x / 3, channel = x % 3, out = x / 64;
    const int v = PackedVector(pixel / 16, channel);
    index[size_t(x)] = uint8_t(PackedOffset(pixel / 16, channel, pixel % 16) + (v == kPackedFrom[out][1] ? 64 : 0));
  }
  return index;
}
constexpr bool DrawsOnItsPair() {
  for (int x = 0; x < 192; x++) {
    const int v = PackedVector(x / 3 / 16, x % 3);
    if (v != kPackedFrom[x / 64][0] && v != kPackedFrom[x / 64][1]) return false;
  }
  return true;
}
static_assert(DrawsOnItsPair(), "every output vector draws on two packed vectors");
alignas(64) constexpr std::array<uint16_t, 32> kUpperHalves = UpperHalves();
alignas(64) constexpr std::array<uint8_t, 192> kPackedToPixels = PackedToPixels();

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), noinline, cold)) void RedoCMYKToRGB(
    __m512i a, __m512i b, __m512i c, __m512i d, uint64_t unsure, uint8_t* out) {
  alignas(64) uint32_t pixels[kBlock];
  _mm512_store_si512(pixels, a);
  _mm512_store_si512(pixels + 16, b);
  _mm512_store_si512(pixels + 32, c);
  _mm512_store_si512(pixels + 48, d);
  for (; unsure != 0; unsure &= unsure - 1) {
    const int lane = __builtin_ctzll(unsure);
    uint8_t pixel[4];
    std::memcpy(pixel, &pixels[lane], 4);
    _ConvertCMYK8toRGB24Plain(pixel, 1);
    std::memcpy(out + 3 * lane, pixel, 3);
  }
}

COLOR_AVX512 void CMYKToRGBBlock(const uint8_t* in, uint8_t* out) {
  __m512i g[4];
  for (int q = 0; q < 4; q++) g[q] = _mm512_loadu_si512(in + 64 * q);
  const FixedRGB x[4] = {CMYKToFixedRGB(g[0]), CMYKToFixedRGB(g[1]), CMYKToFixedRGB(g[2]), CMYKToFixedRGB(g[3])};
  const __m512i halves = _mm512_load_si512(kUpperHalves.data());
  __m512i packed[3];
  for (int v = 0; v < 3; v++)
    packed[v] = _mm512_packus_epi16(_mm512_permutex2var_epi16(x[kPacked[v][0].group].x[kPacked[v][0].channel], halves,
                                                              x[kPacked[v][1].group].x[kPacked[v][1].channel]),
                                    _mm512_permutex2var_epi16(x[kPacked[v][2].group].x[kPacked[v][2].channel], halves,
                                                              x[kPacked[v][3].group].x[kPacked[v][3].channel]));
  for (int o = 0; o < 3; o++)
    _mm512_storeu_si512(out + 64 * o, _mm512_permutex2var_epi8(packed[kPackedFrom[o][0]], Index(&kPackedToPixels[64 * o]),
                                                               packed[kPackedFrom[o][1]]));
  const uint64_t unsure = uint64_t(x[0].unsure) | uint64_t(x[1].unsure) << 16 | uint64_t(x[2].unsure) << 32 |
                          uint64_t(x[3].unsure) << 48;
  if (unsure != 0) RedoCMYKToRGB(g[0], g[1], g[2], g[3], unsure, out);
}

// RGB to CMYK through the pixel's largest sample X. The formula's black k
// comes from the least ink, which is X's, so with w = 1 - k its K is 255 w,
// and as 1 - ink = S / 255 for the ink of a sample S, its magenta
// (1 - (m - k) / w) × 255 is G / w, its yellow B / w, its cyan R / w times
// the cyan's share. w is linear in X: the shortcut takes w and 255 w with an
// FMA each, 2^14 / w with one division, and each ink with one more FMA.
// Every sample depends on its own S and on X alone, and over all 2^16 pairs
// (S, X) with S > 0 the formula's value v lies within [-2.2e-4, +2.5e-5] of
// S / w', w' the FMA's w: its ink scale kInv255f is a little over 1/255,
// which lowers v by up to 255 × 5.9e-8 / w (2.2e-4 for the darkest X), and
// its own roundings, some of them amplified by 1 / w in dark pixels, move it
// by up to 6.1e-5 (the bounds are those of the 2^16 pairs, enumerated; the
// every-input test checks the samples). The division adds under 1.6e-5, the
// cyan's share under 2.1e-5, the FMA's rounding 2^-15, and the FMA lowers
// each value by kBelow: the result t lies 1.0e-4 to 4.6e-4 below v, less
// than kWindow. So where t's fraction lies below 1 - kWindow, v has the
// sample of t; elsewhere the lane is unsure. For S = 0, v lies in
// [0, 1.6e-5] and t is taken as 0: sample 0 either way. Every v stays below
// 255.03, so no clamp at 255 is needed. K needs no window: the exact
// 255 w = 17.7652 + (40/43) X lies at least 0.0022 from any whole number,
// and the formula and the FMA both stay within 10^-4 of it.
constexpr double kInkScale = 255.0 * double(cmyk::kInv255f);
constexpr double kBlackSlope = cmyk::kBlackShare * kInkScale / 255.0;  // dw / dX
constexpr double kWhiteLeft = 1.0 - cmyk::kBlackOffset8 - cmyk::kBlackShare * kInkScale;  // w at X = 0

// A value v in (-1, 256) computed by an FMA as 2^23 + 2^22 + 2^14 v, where
// floats step by 1, holds 2^14 v rounded to a whole number in its low 22
// bits: the sample in bits 14..21, the fraction in bits 0..13. Values below
// 0 (no ink, S = 0) are raised to 0 by an integer max: sample 0, sure.
constexpr float kSteps = 12582912.0f;  // 2^23 + 2^22
constexpr int32_t kStepsBits = 0x4B400000;
constexpr int kFractionBits = 14;
constexpr float kBelow = 6.0f, kWindow = 8.0f;  // in 2^-14ths
COLOR_AVX512 __m512i Steps(__m512 v) {
  return _mm512_max_epi32(_mm512_castps_si512(v), _mm512_set1_epi32(kStepsBits));
}
COLOR_AVX512 __m512i Fraction(__m512i steps) {
  return _mm512_and_si512(steps, _mm512_set1_epi32((1 << kFractionBits) - 1));
}
// For each byte of a 64-bit pair of lanes, the first of the 8 bits it takes
// from the pair: bits 14..21 of the lane it belongs to.
constexpr std::array<uint8_t, 64> SampleBits() {
  std::array<uint8_t, 64> first{};
  for (int b = 0; b < 64; b++) first[size_t(b)] = uint8_t(kFractionBits + 32 * (b % 8 / 4));
  return first;
}
alignas(64) constexpr std::array<uint8_t, 64> kSampleBits = SampleBits();

// Sample s of group q's pixels (bytes 48q..48q + 47 of the block) in byte 0
// of its 32-bit lane, the rest 0, read from the block's vector pair that
// starts at byte kFrom3[q].
constexpr int kFrom3[4] = {0, 0, 64, 128};
constexpr std::array<uint8_t, 768> SpreadPlanes() {
  std::array<uint8_t, 768> index{};
  for (int s = 0; s < 3; s++)
    for (int q = 0; q < 4; q++)
      for (int j = 0; j < 16; j++) index[size_t(256 * s + 64 * q + 4 * j)] = uint8_t(48 * q + 3 * j + s - kFrom3[q]);
  return index;
}
alignas(64) constexpr std::array<uint8_t, 768> kSpreadPlanes = SpreadPlanes();
constexpr __mmask64 kLowBytes = 0x1111111111111111ULL;
COLOR_AVX512 __m512 Plane(const __m512i v[3], int q, int s) {
  const __m512i index = Index(&kSpreadPlanes[size_t(256 * s + 64 * q)]);
  const __m512i plane = q == 0 || q == 3 ? _mm512_maskz_permutexvar_epi8(kLowBytes, index, v[q == 0 ? 0 : 2])
                                         : _mm512_maskz_permutex2var_epi8(kLowBytes, v[q - 1], index, v[q]);
  return _mm512_cvtepi32_ps(plane);
}

// 16 converted pixels, and the lanes the shortcut is unsure of.
struct Lanes {
  __m512i pixels;
  __mmask16 unsure;
};

COLOR_AVX512 Lanes RGBToCMYKPixels(__m512 R, __m512 G, __m512 B) {
  using namespace cmyk;
  constexpr float kScale = float(1 << kFractionBits);
  const __m512 X = _mm512_max_ps(_mm512_max_ps(R, G), B);
  const __m512 w = _mm512_fmadd_ps(X, Set(float(kBlackSlope)), Set(float(kWhiteLeft)));
  const __m512i K = _mm512_castps_si512(_mm512_fmadd_ps(
      X, Set(float(255.0 * kScale * kBlackSlope)), Set(kSteps + float(int(255.0 * kScale * kWhiteLeft + 0.5)))));
  const __m512 inv = _mm512_div_ps(Set(kScale), w);
  const __m512 lowered = Set(kSteps - kBelow);
  const __m512i C = Steps(_mm512_fmadd_ps(R, _mm512_mul_ps(inv, Set(float(kCyanKeep))), lowered));
  const __m512i M = Steps(_mm512_fmadd_ps(G, inv, lowered)), Y = Steps(_mm512_fmadd_ps(B, inv, lowered));
  const __m512i first = Index(kSampleBits.data());
  __m512i pixels = _mm512_maskz_multishift_epi64_epi8(kLowBytes, first, C);
  pixels = _mm512_mask_multishift_epi64_epi8(pixels, kLowBytes << 1, first, M);
  pixels = _mm512_mask_multishift_epi64_epi8(pixels, kLowBytes << 2, first, Y);
  pixels = _mm512_mask_multishift_epi64_epi8(pixels, kLowBytes << 3, first, K);
  const __m512i nearest = _mm512_max_epu32(_mm512_max_epu32(Fraction(C), Fraction(M)), Fraction(Y));
  return {pixels, _mm512_cmpge_epu32_mask(nearest, _mm512_set1_epi32(int((1 << kFractionBits) - kWindow)))};
}

// The formula itself for 16 pixels, step by step in its own precisions (the
// saturating packs are its clamps), for a group the shortcut is unsure of.
COLOR_AVX512 __m512 InkOf(__m512 sample) {
  return _mm512_mul_ps(_mm512_sub_ps(Set(255.0f), sample), Set(cmyk::kInv255f));
}
// An ink with black k taken out, on 0..255: (1 - (ink - k) / (1 - k)) × 255.
COLOR_AVX512 __m512 InkLeft(__m512 ink, __m512 k, __m512 inv) {
  return _mm512_mul_ps(_mm512_sub_ps(Set(1.0f), _mm512_mul_ps(_mm512_sub_ps(ink, k), inv)), Set(255.0f));
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), noinline, cold)) __m512i RGBToCMYKExact(__m512 R,
                                                                                                    __m512 G,
                                                                                                    __m512 B) {
  using namespace cmyk;
  const __m512 least = InkOf(_mm512_max_ps(_mm512_max_ps(R, G), B));
  const __m512 k = Single(_mm512_add_pd(_mm512_mul_pd(Low(least), Set(kBlackShare)), Set(kBlackOffset8)),
                          _mm512_add_pd(_mm512_mul_pd(High(least), Set(kBlackShare)), Set(kBlackOffset8)));
  const __m512 w = _mm512_sub_ps(Set(1.0f), k);
  const __m512 inv = _mm512_div_ps(Set(1.0f), w);
  const __m512 c = InkLeft(InkOf(R), k, inv);
  const __m512 C = Single(_mm512_mul_pd(Low(c), Set(kCyanKeep)), _mm512_mul_pd(High(c), Set(kCyanKeep)));
  return PackSamples(Trunc(C), Trunc(InkLeft(InkOf(G), k, inv)), Trunc(InkLeft(InkOf(B), k, inv)),
                     Trunc(_mm512_mul_ps(w, Set(255.0f))));
}

// RGB to CMYK reads its three planes straight from the input bytes; a
// group it is unsure of is converted again whole.
COLOR_AVX512 void RGBToCMYKBlock(const uint8_t* in, uint8_t* out) {
  const __m512i v[3] = {_mm512_loadu_si512(in), _mm512_loadu_si512(in + 64), _mm512_loadu_si512(in + 128)};
#pragma GCC unroll 4
  for (int q = 0; q < 4; q++) {
    const __m512 R = Plane(v, q, 0), G = Plane(v, q, 1), B = Plane(v, q, 2);
    Lanes l = RGBToCMYKPixels(R, G, B);
    if (l.unsure != 0) l.pixels = _mm512_mask_mov_epi32(l.pixels, l.unsure, RGBToCMYKExact(R, G, B));
    _mm512_storeu_si512(out + 64 * q, l.pixels);
  }
}

struct CMYKToRGBBlocks {
  COLOR_AVX512 void operator()(const uint8_t* in, uint8_t* out) const { CMYKToRGBBlock(in, out); }
};
struct RGBToCMYKBlocks {
  COLOR_AVX512 void operator()(const uint8_t* in, uint8_t* out) const { RGBToCMYKBlock(in, out); }
};

}  // namespace

#define COLOR_AVX512_ENTRY __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

COLOR_AVX512_ENTRY void LabToRGB8(uint8_t* samples, int32_t count, const uint8_t* lightnessPlanes) {
  Blocks<3, 3>(samples, count, LabToRGBBlocks{lightnessPlanes});
}
COLOR_AVX512_ENTRY void RGBToLab8(uint8_t* samples, int32_t count, const uint8_t* lightnessOfSum) {
  Blocks<3, 3>(samples, count, RGBToLabBlocks{lightnessOfSum});
}
COLOR_AVX512_ENTRY void CMYKToRGB8(uint8_t* samples, int32_t count) { Blocks<4, 3>(samples, count, CMYKToRGBBlocks{}); }
COLOR_AVX512_ENTRY void RGBToCMYK8(uint8_t* samples, int32_t count) { Blocks<3, 4>(samples, count, RGBToCMYKBlocks{}); }

}  // namespace avx512
}  // namespace colorstore

#else

namespace colorstore {
namespace avx512 {

bool Usable() { return false; }
void LabToRGB8(uint8_t*, int32_t, const uint8_t*) {}
void RGBToLab8(uint8_t*, int32_t, const uint8_t*) {}
void CMYKToRGB8(uint8_t*, int32_t) {}
void RGBToCMYK8(uint8_t*, int32_t) {}

}  // namespace avx512
}  // namespace colorstore

#endif
