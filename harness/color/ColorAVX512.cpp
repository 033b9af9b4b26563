// The 8-bit conversions for AVX-512 with VBMI, 64 pixels at a time in four
// groups of 16: one byte permute spreads a group's pixels into 32-bit lanes
// (sample s in byte s) and one a lane pair packs them back. The loads and
// stores are whole vectors that never overlap a store of the block before
// (this processor family forwards no store to a load that overlaps it only
// in part, and masked stores are slow); the last, partial block goes through
// a buffer on the stack, so no byte outside the pixels is read or written.
// The arithmetic is the plain formulas' (ColorLabPlain.cpp,
// ColorCMYKPlain.cpp), step by step in the same precision, except for the
// single-precision shortcuts below (CMYK to RGB's follows the formula's
// algebra rather than its steps, with explicit fused multiply-adds); vector
// conversions and operations round as the scalar ones do, and the folder is
// built without contraction.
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


// Byte i of a permute's result is byte index[i] of its sources. Group q of
// a block of 3-byte pixels (bytes 48q..48q+47) is read from the block's
// vector pair starting at byte kFrom3[q], and packed back into output vector
// r from groups r and r + 1.
constexpr int kFrom3[4] = {0, 0, 64, 128};
constexpr std::array<uint8_t, 256> Spread3() {
  std::array<uint8_t, 256> index{};
  for (int q = 0; q < 4; q++)
    for (int j = 0; j < 16; j++)
      for (int s = 0; s < 3; s++) index[size_t(64 * q + 4 * j + s)] = uint8_t(48 * q + 3 * j + s - kFrom3[q]);
  return index;
}
constexpr std::array<uint8_t, 192> Pack3() {
  std::array<uint8_t, 192> index{};
  for (int x = 0; x < 192; x++) {
    const int group = x / 48, j = x % 48 / 3, s = x % 3;
    index[size_t(x)] = uint8_t((group - x / 64) * 64 + 4 * j + s);
  }
  return index;
}
alignas(64) constexpr std::array<uint8_t, 256> kSpread3 = Spread3();
alignas(64) constexpr std::array<uint8_t, 192> kPack3 = Pack3();
constexpr __mmask64 kLowThreeBytes = 0x7777777777777777ULL;

COLOR_AVX512 __m512i Index(const uint8_t* index) { return _mm512_load_si512(index); }

COLOR_AVX512 void Spread3(const uint8_t* p, __m512i g[4]) {
  const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 64), v2 = _mm512_loadu_si512(p + 128);
  g[0] = _mm512_maskz_permutexvar_epi8(kLowThreeBytes, Index(&kSpread3[0]), v0);
  g[1] = _mm512_maskz_permutex2var_epi8(kLowThreeBytes, v0, Index(&kSpread3[64]), v1);
  g[2] = _mm512_maskz_permutex2var_epi8(kLowThreeBytes, v1, Index(&kSpread3[128]), v2);
  g[3] = _mm512_maskz_permutexvar_epi8(kLowThreeBytes, Index(&kSpread3[192]), v2);
}
COLOR_AVX512 void Pack3(const __m512i g[4], uint8_t* p) {
  _mm512_storeu_si512(p, _mm512_permutex2var_epi8(g[0], Index(&kPack3[0]), g[1]));
  _mm512_storeu_si512(p + 64, _mm512_permutex2var_epi8(g[1], Index(&kPack3[64]), g[2]));
  _mm512_storeu_si512(p + 128, _mm512_permutex2var_epi8(g[2], Index(&kPack3[128]), g[3]));
}
COLOR_AVX512 void Spread4(const uint8_t* p, __m512i g[4]) {
  for (int q = 0; q < 4; q++) g[q] = _mm512_loadu_si512(p + 64 * q);
}
COLOR_AVX512 void Pack4(const __m512i g[4], uint8_t* p) {
  for (int q = 0; q < 4; q++) _mm512_storeu_si512(p + 64 * q, g[q]);
}

constexpr int32_t kBlock = 64;

// A kernel's 16 converted pixels, and the lanes where its single-precision
// shortcut may have rounded otherwise than the formula: those pixels are
// converted again by the formula itself (Kernel::Exact).
struct Lanes {
  __m512i pixels;
  __mmask16 unsure;
};

template <int outSize, typename Kernel>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), noinline, cold)) void Redo(const __m512i* in,
                                                                                        const Lanes* lanes,
                                                                                        uint8_t* out) {
  alignas(64) uint32_t pixels[16];
  for (int q = 0; q < 4; q++) {
    _mm512_store_si512(pixels, in[q]);
    for (unsigned unsure = lanes[q].unsure; unsure != 0; unsure &= unsure - 1) {
      const int lane = __builtin_ctz(unsure);
      uint8_t pixel[4];
      std::memcpy(pixel, &pixels[lane], 4);  // sample s in byte s
      Kernel::Exact(pixel);
      std::memcpy(out + outSize * (16 * q + lane), pixel, outSize);
    }
  }
}

// One block of 64 pixels of inSize bytes into outSize bytes, read whole
// before anything is written.
template <int inSize, int outSize, typename Kernel>
COLOR_AVX512 void Block(const uint8_t* in, uint8_t* out, const Kernel& kernel) {
  __m512i g[4];
  if (inSize == 3)
    Spread3(in, g);
  else
    Spread4(in, g);
  const Lanes l[4] = {kernel(g[0]), kernel(g[1]), kernel(g[2]), kernel(g[3])};
  const __m512i r[4] = {l[0].pixels, l[1].pixels, l[2].pixels, l[3].pixels};
  if (outSize == 3)
    Pack3(r, out);
  else
    Pack4(r, out);
  if ((l[0].unsure | l[1].unsure | l[2].unsure | l[3].unsure) != 0) Redo<outSize, Kernel>(g, l, out);
}

// The last n < 64 pixels, through a buffer.
template <int inSize, int outSize, typename Kernel>
COLOR_AVX512 void Tail(const uint8_t* in, uint8_t* out, int32_t n, const Kernel& kernel) {
  alignas(64) uint8_t buffer[4 * kBlock] = {};
  std::memcpy(buffer, in, size_t(n) * inSize);
  Block<inSize, outSize>(buffer, buffer, kernel);
  std::memcpy(out, buffer, size_t(n) * outSize);
}

// Forwards where the pixels shrink or keep their size: block [f, f + 64) is
// read from inSize × f on and written from outSize × f on, never past the
// block's own input, so nothing a later block still has to read is
// overwritten. Backwards where they grow, from the partial block at the end:
// every block before the one in hand ends below its input.
template <int inSize, int outSize, typename Kernel>
COLOR_AVX512 void Blocks(uint8_t* samples, int32_t count, const Kernel& kernel) {
  const int32_t whole = count - count % kBlock;
  if (outSize <= inSize) {
    for (int32_t f = 0; f < whole; f += kBlock)
      Block<inSize, outSize>(samples + inSize * ptrdiff_t(f), samples + outSize * ptrdiff_t(f), kernel);
    if (whole < count)
      Tail<inSize, outSize>(samples + inSize * ptrdiff_t(whole), samples + outSize * ptrdiff_t(whole), count - whole,
                            kernel);
  } else {
    if (whole < count)
      Tail<inSize, outSize>(samples + inSize * ptrdiff_t(whole), samples + outSize * ptrdiff_t(whole), count - whole,
                            kernel);
    for (int32_t f = whole - kBlock; f >= 0; f -= kBlock)
      Block<inSize, outSize>(samples + inSize * ptrdiff_t(f), samples + outSize * ptrdiff_t(f), kernel);
  }
}

COLOR_AVX512 __m512i Sample(__m512i pixels, int s) {
  return _mm512_and_si512(_mm512_srli_epi32(pixels, unsigned(8 * s)), _mm512_set1_epi32(0xFF));
}
// Lanes 0..7 and 8..15 widened to double, and two halves back to single.
COLOR_AVX512 __m512d Low(__m512 v) { return _mm512_cvtps_pd(_mm512_castps512_ps256(v)); }
COLOR_AVX512 __m512d High(__m512 v) {
  return _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)));
}
COLOR_AVX512 __m512d Low(__m512i v) { return _mm512_cvtepi32_pd(_mm512_castsi512_si256(v)); }
COLOR_AVX512 __m512d High(__m512i v) { return _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1)); }
COLOR_AVX512 __m512 Single(__m512d low, __m512d high) {
  const __m256d l = _mm256_castps_pd(_mm512_cvtpd_ps(low)), h = _mm256_castps_pd(_mm512_cvtpd_ps(high));
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(l), h, 1));
}
COLOR_AVX512 __m512d Set(double v) { return _mm512_set1_pd(v); }
COLOR_AVX512 __m512 Set(float v) { return _mm512_set1_ps(v); }

// This processor family's gathers cost more than a chain of permutes, so
// tables are read through permutes of their vectors held whole.
// A 256-entry float table: 32 entries a permute, then a choice by the
// index's upper three bits.
COLOR_AVX512 __m512 Pair(const float* table, __m512i index) {
  return _mm512_permutex2var_ps(_mm512_loadu_ps(table), index, _mm512_loadu_ps(table + 16));
}
COLOR_AVX512 __m512 Lookup256(const float* table, __m512i index) {
  const __mmask16 b5 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(32));
  const __mmask16 b6 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(64));
  const __mmask16 b7 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(128));
  const __m512 r0 = _mm512_mask_blend_ps(b5, Pair(table, index), Pair(table + 32, index));
  const __m512 r1 = _mm512_mask_blend_ps(b5, Pair(table + 64, index), Pair(table + 96, index));
  const __m512 r2 = _mm512_mask_blend_ps(b5, Pair(table + 128, index), Pair(table + 160, index));
  const __m512 r3 = _mm512_mask_blend_ps(b5, Pair(table + 192, index), Pair(table + 224, index));
  return _mm512_mask_blend_ps(b7, _mm512_mask_blend_ps(b6, r0, r1), _mm512_mask_blend_ps(b6, r2, r3));
}

// A 768-entry byte table: 128 entries a permute, then a choice by the
// index's bits from 7 up.
COLOR_AVX512 __m512i Part(const uint8_t* table, __m512i index) {
  return _mm512_permutex2var_epi8(_mm512_loadu_si512(table), index, _mm512_loadu_si512(table + 64));
}
COLOR_AVX512 __m512i Lookup768(const uint8_t* table, __m512i index) {
  const __m512i part = _mm512_srli_epi32(index, 7);
  __m512i r = Part(table, index);
  r = _mm512_mask_mov_epi32(r, _mm512_cmpeq_epi32_mask(part, _mm512_set1_epi32(1)), Part(table + 128, index));
  r = _mm512_mask_mov_epi32(r, _mm512_cmpeq_epi32_mask(part, _mm512_set1_epi32(2)), Part(table + 256, index));
  r = _mm512_mask_mov_epi32(r, _mm512_cmpeq_epi32_mask(part, _mm512_set1_epi32(3)), Part(table + 384, index));
  r = _mm512_mask_mov_epi32(r, _mm512_cmpeq_epi32_mask(part, _mm512_set1_epi32(4)), Part(table + 512, index));
  r = _mm512_mask_mov_epi32(r, _mm512_cmpeq_epi32_mask(part, _mm512_set1_epi32(5)), Part(table + 640, index));
  return _mm512_and_si512(r, _mm512_set1_epi32(0xFF));
}

// The single-precision shortcuts. The formula's sample is trunc(float(v))
// of its value v, clamped to 0..255, so it changes only where v crosses a
// whole number from 1 to 255, and a value v' computed with other roundings
// gives the same sample wherever it lies farther from those than |v' - v|
// plus float's half step (below 2^-15 under 512) can be. Each kernel bounds
// that difference by adding up how far each of its steps can move the value
// (a rounding moves a value below 512 by at most 2^-15, a single-precision
// constant by a 2^-24th of the value), takes a margin a few times that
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

// A shortcut's value v' as samples, and the lanes where v' - margin and
// v' + margin give different ones: the sample is monotone in the value, so
// elsewhere the formula's value, within the margin of v', gives the same.
COLOR_AVX512 Lanes Unsure(__m512 a, __m512 b, __m512 c, float margin) {
  const __m512 m = Set(margin);
  const __m512i low = PackSamples(Trunc(_mm512_sub_ps(a, m)), Trunc(_mm512_sub_ps(b, m)),
                                  Trunc(_mm512_sub_ps(c, m)), _mm512_setzero_si512());
  const __m512i high = PackSamples(Trunc(_mm512_add_ps(a, m)), Trunc(_mm512_add_ps(b, m)),
                                   Trunc(_mm512_add_ps(c, m)), _mm512_setzero_si512());
  return {low, _mm512_cmpneq_epi32_mask(low, high)};
}

// Lab to RGB, with the formula's double-precision sums in single precision:
// B by 2^-16, B/3 + 1/2 by 2^-16, the two sums by 2^-15 each, under 2^-13
// in all.
constexpr float kLabMargin = 1.0f / 4096;
COLOR_AVX512 Lanes LabToRGBPixels(__m512i pixels, const float* lightness) {
  const __m512 Y = Lookup256(lightness, Sample(pixels, 0));
  const __m512 a = _mm512_cvtepi32_ps(_mm512_sub_epi32(Sample(pixels, 1), _mm512_set1_epi32(int(kCentre8))));
  const __m512 b = _mm512_cvtepi32_ps(_mm512_sub_epi32(Sample(pixels, 2), _mm512_set1_epi32(int(kCentre8))));
  const __m512 halfA = _mm512_mul_ps(a, Set(float(kAScale * 0.5)));  // exact
  const __m512 B = _mm512_mul_ps(b, Set(float(kBScale)));
  const __m512 thirdB = _mm512_add_ps(_mm512_mul_ps(B, Set(float(kThird))), Set(float(kRound)));
  const __m512 twoThirdsB = _mm512_add_ps(_mm512_mul_ps(B, Set(float(-kTwoThirds))), Set(float(kRound)));
  const __m512 R = _mm512_add_ps(_mm512_add_ps(halfA, Y), thirdB);
  const __m512 G = _mm512_add_ps(_mm512_sub_ps(Y, halfA), thirdB);
  const __m512 Bl = _mm512_add_ps(Y, twoThirdsB);
  return Unsure(R, G, Bl, kLabMargin);
}

COLOR_AVX512 Lanes RGBToLabPixels(__m512i pixels, const uint8_t* lightness) {
  const __m512i R = Sample(pixels, 0), G = Sample(pixels, 1), B = Sample(pixels, 2);
  const __m512i L = Lookup768(lightness, _mm512_add_epi32(_mm512_add_epi32(R, G), B));
  // R - G is exact in single precision, and (R + G) / 2 - B in double.
  const __m512i difference = _mm512_sub_epi32(R, G);
  const __m512i spread = _mm512_sub_epi32(_mm512_add_epi32(R, G), _mm512_add_epi32(B, B));
  __m512d out[2][2];
  for (int h = 0; h < 2; h++) {
    const __m512d d = h ? High(difference) : Low(difference);
    const __m512d s = _mm512_mul_pd(h ? High(spread) : Low(spread), Set(0.5));
    out[0][h] = _mm512_add_pd(_mm512_mul_pd(d, Set(kAFactor)), Set(kCentre8));
    out[1][h] = _mm512_add_pd(_mm512_mul_pd(s, Set(kBFactor)), Set(kCentre8));
  }
  return {PackSamples(L, Trunc(Single(out[0][0], out[0][1])), Trunc(Single(out[1][0], out[1][1])),
                      _mm512_setzero_si512()),
          0};
}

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

// One block of 64 pixels, read whole before anything is written, as Block.
COLOR_AVX512 void CMYKToRGBBlock(const uint8_t* in, uint8_t* out) {
  __m512i g[4];
  Spread4(in, g);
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

// Sample s of group q's pixels in byte 0 of its 32-bit lane, the rest 0.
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

// The kernels with their tables, as Blocks takes them, and the formula
// for a pixel they are unsure of.
struct LabToRGBKernel {
  const float* lightness;
  COLOR_AVX512 Lanes operator()(__m512i pixels) const { return LabToRGBPixels(pixels, lightness); }
  static void Exact(uint8_t* pixel) { portable::LabToRGB8(pixel, 1); }  // its curve from the table
};
struct RGBToLabKernel {
  const uint8_t* lightness;
  COLOR_AVX512 Lanes operator()(__m512i pixels) const { return RGBToLabPixels(pixels, lightness); }
  static void Exact(uint8_t* pixel) { _ConvertRGB24toLAB8Plain(pixel, 1); }
};
// RGB to CMYK reads its three planes straight from the input bytes, so its
// block is its own; a group it is unsure of is converted again whole.
struct RGBToCMYKKernel {};
template <>
COLOR_AVX512 void Block<3, 4, RGBToCMYKKernel>(const uint8_t* in, uint8_t* out, const RGBToCMYKKernel&) {
  const __m512i v[3] = {_mm512_loadu_si512(in), _mm512_loadu_si512(in + 64), _mm512_loadu_si512(in + 128)};
#pragma GCC unroll 4
  for (int q = 0; q < 4; q++) {
    const __m512 R = Plane(v, q, 0), G = Plane(v, q, 1), B = Plane(v, q, 2);
    Lanes l = RGBToCMYKPixels(R, G, B);
    if (l.unsure != 0) l.pixels = _mm512_mask_mov_epi32(l.pixels, l.unsure, RGBToCMYKExact(R, G, B));
    _mm512_storeu_si512(out + 64 * q, l.pixels);
  }
}

}  // namespace

#define COLOR_AVX512_ENTRY __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

COLOR_AVX512_ENTRY void LabToRGB8(uint8_t* samples, int32_t count, const float* lightnessOfL) {
  Blocks<3, 3>(samples, count, LabToRGBKernel{lightnessOfL});
}
COLOR_AVX512_ENTRY void RGBToLab8(uint8_t* samples, int32_t count, const uint8_t* lightnessOfSum) {
  Blocks<3, 3>(samples, count, RGBToLabKernel{lightnessOfSum});
}
// Forwards, as Blocks: block [f, f + 64) is read from 4f on and written
// from 3f on; the last, partial block through a buffer.
COLOR_AVX512_ENTRY void CMYKToRGB8(uint8_t* samples, int32_t count) {
  const int32_t whole = count - count % kBlock;
  for (int32_t f = 0; f < whole; f += kBlock) CMYKToRGBBlock(samples + 4 * ptrdiff_t(f), samples + 3 * ptrdiff_t(f));
  if (whole < count) {
    alignas(64) uint8_t buffer[4 * kBlock] = {};
    std::memcpy(buffer, samples + 4 * ptrdiff_t(whole), size_t(count - whole) * 4);
    CMYKToRGBBlock(buffer, buffer);
    std::memcpy(samples + 3 * ptrdiff_t(whole), buffer, size_t(count - whole) * 3);
  }
}
COLOR_AVX512_ENTRY void RGBToCMYK8(uint8_t* samples, int32_t count) {
  Blocks<3, 4>(samples, count, RGBToCMYKKernel{});
}

}  // namespace avx512
}  // namespace colorstore

#else

namespace colorstore {
namespace avx512 {

bool Usable() { return false; }
void LabToRGB8(uint8_t*, int32_t, const float*) {}
void RGBToLab8(uint8_t*, int32_t, const uint8_t*) {}
void CMYKToRGB8(uint8_t*, int32_t) {}
void RGBToCMYK8(uint8_t*, int32_t) {}

}  // namespace avx512
}  // namespace colorstore

#endif
