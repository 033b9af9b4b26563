// The 16-bit conversions for AVX-512 (F, BW), 32 pixels at a time in two
// groups of 16. One word permute per sample and group spreads the pixels
// into 32-bit lanes; the results are clamped in single precision as the
// formula clamps, narrowed by the saturating pack, and two permutes per
// output vector put the samples back in pixel order, so no plane goes
// through memory. Loads and stores are whole vectors, and the last, partial
// block goes through a buffer on the stack, so no sample outside the pixels
// is read or written.
// The arithmetic is the plain formulas' (ColorLabPlain.cpp,
// ColorCMYKPlain.cpp) step by step in the same precision, double where they
// work in double (8 lanes at a time); vector conversions and operations
// round as the scalar ones do, and the folder is built without contraction.
// Lab to RGB reads its lightness table by scalar loads for the next block
// while the vector units convert this one: a gather holds those units up
// about as long as the arithmetic takes, and scalar loads of a whole chunk
// ahead do not overlap it. RGB to Lab gathers.
// Each function carries its own target attribute, so nothing in this file
// that another file might share is built for AVX-512.
#include "harness/color/Color16AVX512.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// GCC 12's own intrinsics start some results from an undefined vector and
// then warn of it where they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <array>
#include <cstddef>
#include <cstring>

#include "harness/color/ColorPrivate.h"

#define COLOR16_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"), always_inline)) inline

namespace colorstore {
namespace avx512 {

bool Usable16() {
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
  }();
  return usable;
}

namespace {

constexpr int32_t kBlock = 32;
using Index = std::array<uint16_t, 32>;

// Spreading: sample s of pixel j of group h lands in the low word of 32-bit
// lane j. Group h of 3-sample pixels (words 48h..48h+47) lies in the vector
// pair starting at word 32h; group h of 4-sample pixels in vectors 2h, 2h+1.
constexpr std::array<std::array<Index, 3>, 2> Spread3() {
  std::array<std::array<Index, 3>, 2> index{};
  for (int h = 0; h < 2; h++)
    for (int s = 0; s < 3; s++)
      for (int j = 0; j < 16; j++) index[size_t(h)][size_t(s)][size_t(2 * j)] = uint16_t(48 * h + 3 * j + s - 32 * h);
  return index;
}
constexpr std::array<Index, 4> Spread4() {
  std::array<Index, 4> index{};
  for (int s = 0; s < 4; s++)
    for (int j = 0; j < 16; j++) index[size_t(s)][size_t(2 * j)] = uint16_t(4 * j + s);
  return index;
}

// Packing: the saturating pack of a sample's two groups puts pixel p in word
// Packed(p) (it works per 128-bit lane); output vector o of 3-sample pixels
// takes samples 0 and 1 from a permute of their two packs and sample 2 from
// a permute of its own, and of 4-sample pixels samples 0, 1 and 2, 3 from
// one permute of each pair.
constexpr int Packed(int p) { return p < 16 ? 8 * (p / 4) + p % 4 : 8 * ((p - 16) / 4) + 4 + (p - 16) % 4; }
constexpr std::array<Index, 3> Pack3() {
  std::array<Index, 3> index{};
  for (int o = 0; o < 3; o++)
    for (int x = 0; x < 32; x++) {
      const int p = (32 * o + x) / 3, s = (32 * o + x) % 3;
      index[size_t(o)][size_t(x)] = uint16_t((s == 1 ? 32 : 0) + Packed(p));
    }
  return index;
}
constexpr __mmask32 ThirdSamples(int o) {
  uint32_t mask = 0;
  for (int x = 0; x < 32; x++)
    if ((32 * o + x) % 3 == 2) mask |= 1u << x;
  return mask;
}
constexpr std::array<Index, 4> Pack4() {
  std::array<Index, 4> index{};
  for (int o = 0; o < 4; o++)
    for (int x = 0; x < 32; x++) {
      const int p = (32 * o + x) / 4, s = x % 4;
      index[size_t(o)][size_t(x)] = uint16_t((s % 2 == 1 ? 32 : 0) + Packed(p));
    }
  return index;
}
constexpr __mmask32 kUpperPair = 0xCCCCCCCCu;  // samples 2 and 3 of each pixel
constexpr __mmask32 kLowWords = 0x55555555u;

alignas(64) constexpr std::array<std::array<Index, 3>, 2> kSpread3 = Spread3();
alignas(64) constexpr std::array<Index, 4> kSpread4 = Spread4();
alignas(64) constexpr std::array<Index, 3> kPack3 = Pack3();
alignas(64) constexpr std::array<Index, 4> kPack4 = Pack4();
constexpr __mmask32 kThirdSamples[3] = {ThirdSamples(0), ThirdSamples(1), ThirdSamples(2)};

COLOR16_AVX512 __m512i Load(const Index& index) { return _mm512_load_si512(index.data()); }

// g[s][h]: sample s of group h's pixels, one a 32-bit lane.
COLOR16_AVX512 void Spread3(const uint16_t* p, __m512i g[4][2]) {
  const __m512i v[3] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 32), _mm512_loadu_si512(p + 64)};
  for (int h = 0; h < 2; h++)
    for (int s = 0; s < 3; s++)
      g[s][h] = _mm512_maskz_permutex2var_epi16(kLowWords, v[h], Load(kSpread3[size_t(h)][size_t(s)]), v[h + 1]);
}
COLOR16_AVX512 void Spread4(const uint16_t* p, __m512i g[4][2]) {
  for (int h = 0; h < 2; h++) {
    const __m512i a = _mm512_loadu_si512(p + 64 * h), b = _mm512_loadu_si512(p + 64 * h + 32);
    for (int s = 0; s < 4; s++) g[s][h] = _mm512_maskz_permutex2var_epi16(kLowWords, a, Load(kSpread4[size_t(s)]), b);
  }
}
// r[s][h] hold the samples truncated, at most 32768 (see Clamp).
COLOR16_AVX512 void Pack3(const __m512i r[4][2], uint16_t* p) {
  const __m512i s0 = _mm512_packus_epi32(r[0][0], r[0][1]), s1 = _mm512_packus_epi32(r[1][0], r[1][1]);
  const __m512i s2 = _mm512_packus_epi32(r[2][0], r[2][1]);
  for (int o = 0; o < 3; o++) {
    const __m512i index = Load(kPack3[size_t(o)]);
    const __m512i pair = _mm512_permutex2var_epi16(s0, index, s1);
    _mm512_storeu_si512(p + 32 * o, _mm512_mask_permutexvar_epi16(pair, kThirdSamples[o], index, s2));
  }
}
COLOR16_AVX512 void Pack4(const __m512i r[4][2], uint16_t* p) {
  __m512i s[4];
  for (int q = 0; q < 4; q++) s[q] = _mm512_packus_epi32(r[q][0], r[q][1]);
  for (int o = 0; o < 4; o++) {
    const __m512i index = Load(kPack4[size_t(o)]);
    const __m512i low = _mm512_permutex2var_epi16(s[0], index, s[1]);
    const __m512i high = _mm512_permutex2var_epi16(s[2], index, s[3]);
    _mm512_storeu_si512(p + 32 * o, _mm512_mask_blend_epi16(kUpperPair, low, high));
  }
}

// One block of 32 pixels of inSize samples into outSize, read whole before
// anything is written.
template <int inSize, int outSize, typename Kernel>
COLOR16_AVX512 void Block(const uint16_t* in, uint16_t* out, const Kernel& kernel) {
  __m512i g[4][2], r[4][2];
  if (inSize == 3)
    Spread3(in, g);
  else
    Spread4(in, g);
  for (int h = 0; h < 2; h++) kernel(g, r, h);
  if (outSize == 3)
    Pack3(r, out);
  else
    Pack4(r, out);
}

// The last n < 32 pixels, through a buffer.
template <int inSize, int outSize, typename Kernel>
COLOR16_AVX512 void Tail(const uint16_t* in, uint16_t* out, int32_t n, const Kernel& kernel) {
  alignas(64) uint16_t buffer[4 * kBlock] = {};
  std::memcpy(buffer, in, size_t(n) * inSize * sizeof(uint16_t));
  Block<inSize, outSize>(buffer, buffer, kernel);
  std::memcpy(out, buffer, size_t(n) * outSize * sizeof(uint16_t));
}

// Forwards where the pixels shrink or keep their size, backwards from the
// partial block at the end where they grow, so that no block overwrites
// samples a block still to come has to read (see ColorCMYK16.cpp).
template <int inSize, int outSize, typename Kernel>
COLOR16_AVX512 void Blocks(uint16_t* samples, int32_t count, const Kernel& kernel) {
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

// Lanes 0..7 and 8..15 widened to double, and two halves back to single.
COLOR16_AVX512 __m512d Half(__m512 v, int h) {
  return _mm512_cvtps_pd(h ? _mm512_extractf32x8_ps(v, 1) : _mm512_castps512_ps256(v));
}
COLOR16_AVX512 __m512d Half(__m512i v, int h) {
  return _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
}
COLOR16_AVX512 __m512 Single(__m512d low, __m512d high) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)), _mm512_cvtpd_ps(high), 1);
}
COLOR16_AVX512 __m512d Set(double v) { return _mm512_set1_pd(v); }
COLOR16_AVX512 __m512 Set(float v) { return _mm512_set1_ps(v); }
COLOR16_AVX512 __m512i Set(int v) { return _mm512_set1_epi32(v); }

// Clamp16 with the saturating pack that follows: 32768 above it, then
// truncated; the pack takes what is negative to 0, and NaN too (the minimum
// gives its second operand for NaN, whose truncation is the most negative
// integer, as is that of every value too large for 32 bits).
COLOR16_AVX512 __m512i Clamp(__m512 v) { return _mm512_cvttps_epi32(_mm512_min_ps(Set(32768.0f), v)); }
// The same for values known to lie well inside the 32-bit range (and not
// NaN): the upper clamp on the integers, off the floating-point adders.
COLOR16_AVX512 __m512i ClampSmall(__m512 v) { return _mm512_min_epi32(_mm512_cvttps_epi32(v), Set(32768)); }

// Lab to RGB: Y from the table, A / 2 = (a - centre) × 1.5 and B = float((b
// - centre) × 1.2), then R = A/2 + Y + B/3 + 1/2, G = -A/2 + Y + B/3 + 1/2,
// B = Y - 2B/3 + 1/2, each summed left to right in double.
// Y comes in ready for the block's 32 pixels (see LabToRGB16).
struct LabToRGBKernel {
  const float* Ys;
  COLOR16_AVX512 void operator()(const __m512i g[4][2], __m512i r[4][2], int h) const {
    const __m512 Y = _mm512_load_ps(Ys + 16 * h);
    const __m512i a = _mm512_sub_epi32(g[1][h], Set(int(kCentre16)));
    const __m512i b = _mm512_sub_epi32(g[2][h], Set(int(kCentre16)));
    __m512d out[3][2];
    for (int q = 0; q < 2; q++) {
      const __m512d y = Half(Y, q);
      const __m512d halfA = _mm512_mul_pd(Half(a, q), Set(kAScale * 0.5));  // exact, as double(A) × 0.5
      const __m512d B = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(Half(b, q), Set(kBScale))));
      const __m512d thirdB = _mm512_mul_pd(B, Set(kThird));
      out[0][q] = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(halfA, y), thirdB), Set(kRound));
      out[1][q] = _mm512_add_pd(_mm512_add_pd(_mm512_sub_pd(y, halfA), thirdB), Set(kRound));
      out[2][q] = _mm512_add_pd(_mm512_add_pd(y, _mm512_mul_pd(B, Set(-kTwoThirds))), Set(kRound));
    }
    for (int s = 0; s < 3; s++) r[s][h] = ClampSmall(Single(out[s][0], out[s][1]));
  }
};

// RGB to Lab: L from the table by R + G + B (16-bit entries, read as the
// low half of a 32-bit gather, which is why the table has one entry more);
// a = (R - G) × 0.33333 + centre and b = ((R + G) / 2 - B) × 0.83333 +
// centre in double, their integer parts exact.
struct RGBToLabKernel {
  const uint16_t* lightness;
  COLOR16_AVX512 void operator()(const __m512i g[4][2], __m512i r[4][2], int h) const {
    const __m512i R = g[0][h], G = g[1][h], B = g[2][h];
    const __m512i RG = _mm512_add_epi32(R, G), difference = _mm512_sub_epi32(R, G);
    r[0][h] = _mm512_and_si512(_mm512_i32gather_epi32(_mm512_add_epi32(RG, B), lightness, 2), Set(0xFFFF));
    __m512d out[2][2];
    for (int q = 0; q < 2; q++) {
      out[0][q] = _mm512_add_pd(_mm512_mul_pd(Half(difference, q), Set(kAFactor)), Set(kCentre16));
      const __m512d spread = _mm512_sub_pd(_mm512_mul_pd(Half(RG, q), Set(0.5)), Half(B, q));
      out[1][q] = _mm512_add_pd(_mm512_mul_pd(spread, Set(kBFactor)), Set(kCentre16));
    }
    r[1][h] = ClampSmall(Single(out[0][0], out[0][1]));
    r[2][h] = ClampSmall(Single(out[1][0], out[1][1]));
  }
};

// CMYK to RGB: single precision but for k = float(K / 32768 + 0.001), which
// the formula forms in double. It forms w = float(1 - k) in double too, but
// k lies in 0.001..2.001, so 1 - k is exact in double and its rounding is
// the single-precision difference. t × 32768 passes 32768 exactly where t
// passes 1 (a power of two, no overflow), so the select is a minimum.
struct CMYKToRGBKernel {
  COLOR16_AVX512 void operator()(const __m512i g[4][2], __m512i r[4][2], int h) const {
    using namespace cmyk;
    __m512d kd[2];
    for (int q = 0; q < 2; q++) kd[q] = _mm512_add_pd(_mm512_mul_pd(Half(g[3][h], q), Set(kInv32768)), Set(kBlackOffset16));
    const __m512 k = Single(kd[0], kd[1]);
    const __m512 w = _mm512_sub_ps(Set(1.0f), k);
    for (int s = 0; s < 3; s++) {
      const __m512 ink = _mm512_mul_ps(_mm512_cvtepi32_ps(g[s][h]), Set(kInv32768f));
      const __m512 t = _mm512_add_ps(_mm512_mul_ps(ink, w), k);
      const __m512 v = _mm512_min_ps(_mm512_mul_ps(t, Set(32768.0f)), Set(32768.0f));
      r[s][h] = ClampSmall(_mm512_sub_ps(Set(32768.0f), v));
    }
  }
};

// RGB to CMYK: single precision but for k = float(least ink + 0.001).
struct RGBToCMYKKernel {
  COLOR16_AVX512 void operator()(const __m512i g[4][2], __m512i r[4][2], int h) const {
    using namespace cmyk;
    __m512 ink[3];
    for (int s = 0; s < 3; s++)
      ink[s] = _mm512_mul_ps(_mm512_sub_ps(Set(32768.0f), _mm512_cvtepi32_ps(g[s][h])), Set(kInv32768f));
    const __m512 least = _mm512_min_ps(_mm512_min_ps(ink[0], ink[1]), ink[2]);
    const __m512 k = Single(_mm512_add_pd(Half(least, 0), Set(kBlackOffset16)),
                            _mm512_add_pd(Half(least, 1), Set(kBlackOffset16)));
    const __m512 inv = _mm512_div_ps(Set(1.0f), _mm512_sub_ps(Set(1.0f), k));
    for (int s = 0; s < 3; s++)
      r[s][h] = Clamp(_mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(ink[s], k), inv), Set(32768.0f)));
    r[3][h] = Clamp(_mm512_mul_ps(k, Set(32768.0f)));
  }
};

}  // namespace

#define COLOR16_AVX512_ENTRY __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// The lightness of a block's L by scalar loads, which use the load and
// store ports rather than the vector units that a gather holds up.
COLOR16_AVX512 void Lightness(const uint16_t* samples, const float* lightnessOfL, float* Y) {
  for (int32_t j = 0; j < kBlock; j++) {
    float y = lightnessOfL[samples[3 * j]];
    asm("" : "+x"(y));  // keeps the vectoriser from packing the loads with inserts
    Y[j] = y;
  }
}

// Each block's lightness is read while the block before is converted (the
// two are close enough in the instruction stream for the processor to
// overlap them), into one of two buffers.
COLOR16_AVX512_ENTRY void LabToRGB16(uint16_t* samples, int32_t count, const float* lightnessOfL) {
  alignas(64) float Y[2][kBlock];
  const int32_t whole = count - count % kBlock;
  if (whole > 0) Lightness(samples, lightnessOfL, Y[0]);
  for (int32_t f = 0, b = 0; f < whole; f += kBlock, b ^= 1) {
    if (f + kBlock < whole) Lightness(samples + 3 * ptrdiff_t(f + kBlock), lightnessOfL, Y[b ^ 1]);
    Block<3, 3>(samples + 3 * ptrdiff_t(f), samples + 3 * ptrdiff_t(f), LabToRGBKernel{Y[b]});
  }
  if (whole < count) {
    alignas(64) uint16_t buffer[3 * kBlock] = {};
    const int32_t n = count - whole;
    std::memcpy(buffer, samples + 3 * ptrdiff_t(whole), size_t(n) * 3 * sizeof(uint16_t));
    Lightness(buffer, lightnessOfL, Y[0]);
    Block<3, 3>(buffer, buffer, LabToRGBKernel{Y[0]});
    std::memcpy(samples + 3 * ptrdiff_t(whole), buffer, size_t(n) * 3 * sizeof(uint16_t));
  }
}
COLOR16_AVX512_ENTRY void RGBToLab16(uint16_t* samples, int32_t count, const uint16_t* lightnessOfSum) {
  Blocks<3, 3>(samples, count, RGBToLabKernel{lightnessOfSum});
}
COLOR16_AVX512_ENTRY void CMYKToRGB16(uint16_t* samples, int32_t count) {
  Blocks<4, 3>(samples, count, CMYKToRGBKernel{});
}
COLOR16_AVX512_ENTRY void RGBToCMYK16(uint16_t* samples, int32_t count) {
  Blocks<3, 4>(samples, count, RGBToCMYKKernel{});
}

}  // namespace avx512
}  // namespace colorstore

#else

namespace colorstore {
namespace avx512 {

bool Usable16() { return false; }
void LabToRGB16(uint16_t*, int32_t, const float*) {}
void RGBToLab16(uint16_t*, int32_t, const uint16_t*) {}
void CMYKToRGB16(uint16_t*, int32_t) {}
void RGBToCMYK16(uint16_t*, int32_t) {}

}  // namespace avx512
}  // namespace colorstore

#endif
