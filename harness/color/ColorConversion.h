// Lab and CMYK rows to RGB and back, 8 and 16 bits per sample, by the
// filter's own fixed formulas (no white point, profile or table): the contour
// engine sees only RGB, and each row is converted in the host's row buffer.
#pragma once

#include <cstdint>

// Every routine converts `count` interleaved pixels in place, starting at
// `samples`; a count of 0 or less leaves the buffer untouched. Samples are
// 0..255 at 8 bits and 0..32768 at 16 bits (host byte order); results are
// clamped to that range. Lab keeps a and b centred at 128 (8-bit) and 16384
// (16-bit). 8-bit CMYK holds 255 for no ink, 16-bit CMYK holds 0 for no ink.

// L, a, b bytes to R, G, B bytes, 3 samples per pixel in and out.
void _ConvertLAB8toRGB24(uint8_t* samples, int32_t count);
// 16-bit L, a, b to 16-bit R, G, B, 3 samples per pixel in and out.
void _ConvertLAB16toRGB48(uint16_t* samples, int32_t count);

// C, M, Y, K bytes to R, G, B bytes. The buffer holds 4 × count samples; the
// result is packed into the first 3 × count and the rest is left as it was.
void _ConvertCMYK8toRGB24(uint8_t* samples, int32_t count);
// 16-bit C, M, Y, K to 16-bit R, G, B, packed the same way.
void _ConvertCMYK16toRGB48(uint16_t* samples, int32_t count);

// R, G, B bytes to L, a, b bytes, 3 samples per pixel in and out.
void _ConvertRGB24toLAB8(uint8_t* samples, int32_t count);
// 16-bit R, G, B to 16-bit L, a, b.
void _ConvertRGB48toLAB16(uint16_t* samples, int32_t count);

// R, G, B bytes packed in the first 3 × count samples to C, M, Y, K bytes
// filling all 4 × count; the buffer must have room for 4 × count samples.
void _ConvertRGB24toCMYK8(uint8_t* samples, int32_t count);
// 16-bit R, G, B to 16-bit C, M, Y, K, widened the same way.
void _ConvertRGB48toCMYK16(uint16_t* samples, int32_t count);
