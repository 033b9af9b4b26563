// Private to color/: the 8-bit conversions written for AVX-512 (with the
// byte permutes of VBMI), 64 pixels at a time straight from the interleaved
// bytes, chosen at run time where the processor has them. Their samples are
// the plain formulas' bit for bit: where they take a shortcut in single
// precision, the few pixels it might round otherwise are converted again by
// the formula (ColorAVX512.cpp says how they are found). Where the compiler
// or the processor family lacks them, Usable() is false and the portable
// block-wise loops run instead.
#pragma once

#include <cstdint>

namespace colorstore {
namespace avx512 {

// Whether this processor runs the routines below (tested once).
bool Usable();

// The routines' arguments and results are those of ColorConversion.h;
// count > 0. The tables are ColorLab.cpp's.
// lightnessPlanes holds the 256 float entries of the curve of L as four
// planes of 256 bytes, bits 8k to 8k + 7 of every entry in plane k.
void LabToRGB8(uint8_t* samples, int32_t count, const uint8_t* lightnessPlanes);
// lightnessOfSum has 768 entries, one for each R + G + B and two unused.
void RGBToLab8(uint8_t* samples, int32_t count, const uint8_t* lightnessOfSum);
void CMYKToRGB8(uint8_t* samples, int32_t count);
void RGBToCMYK8(uint8_t* samples, int32_t count);

}  // namespace avx512
}  // namespace colorstore
