// Private to color/: the 16-bit conversions written for AVX-512 (F and BW),
// 32 pixels at a time straight from the interleaved samples, chosen at run
// time where the processor has them. Every step is the plain formulas' in
// the same order and precision, so the samples are theirs bit for bit.
// Where the compiler or the processor family lacks them, Usable16() is false
// and the portable block-wise loops run instead.
#pragma once

#include <cstdint>

namespace colorstore {
namespace avx512 {

// Whether this processor runs the routines below (tested once).
bool Usable16();

// The routines' arguments and results are those of ColorConversion.h;
// count > 0. The tables are ColorLab.cpp's: lightnessOfL has 65536 entries,
// lightnessOfSum one for each sum of three 16-bit samples and one more.
void LabToRGB16(uint16_t* samples, int32_t count, const float* lightnessOfL);
void RGBToLab16(uint16_t* samples, int32_t count, const uint16_t* lightnessOfSum);
void CMYKToRGB16(uint16_t* samples, int32_t count);
void RGBToCMYK16(uint16_t* samples, int32_t count);

}  // namespace avx512
}  // namespace colorstore
