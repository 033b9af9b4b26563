// The row kernels of the contour engine: the plain per-pixel rule, and the
// fast form that the engine runs, which must mark exactly the same pixels.
//
// Plane rule for both: three planes are R, G, B and a pixel's brightness is
// (R + G + B) / 3, remainder dropped; with any other count the brightness is
// the pixel's first sample. Every sample of a pixel receives its output value.
// Column 0 has no left neighbour and is always white.
#pragma once

#include <cstdint>

constexpr int32_t kContourLevelCount = 4;
constexpr int32_t kColourPlanes = 3;
// A 16-bit level L is compared as the threshold L x 128.
constexpr int32_t kThresholdShift16 = 7;

// Marks row `row` (cols pixels of `planes` samples) against the row above it,
// `upRow`, and writes the output samples to `out`; all three hold
// cols x planes samples. The levels are compared as signed integers.
void MarkRowPlain8(const uint8_t* upRow, const uint8_t* row, int32_t cols, int32_t planes,
                   const int16_t levels[kContourLevelCount], uint8_t* out);
void MarkRowPlain16(const uint16_t* upRow, const uint16_t* row, int32_t cols, int32_t planes,
                    const int32_t levels[kContourLevelCount], uint16_t* out);

// The brightness of each of the cols pixels of a row. With one plane the row
// itself is its brightness row and need not be passed through here.
void BrightnessRow8(const uint8_t* row, int32_t cols, int32_t planes, uint8_t* brightness);
void BrightnessRow16(const uint16_t* row, int32_t cols, int32_t planes, uint16_t* brightness);

// The fast form of MarkRowPlain8/16, from the brightness rows of the row and
// the row above it. A pixel is on the contour of a level L exactly when the
// smallest of its own and its left, up and upper-left neighbours' brightness
// is below L and the largest is at least L.
void MarkRowFast8(const uint8_t* upBrightness, const uint8_t* brightness, int32_t cols, int32_t planes,
                  const int16_t levels[kContourLevelCount], uint8_t* out);
void MarkRowFast16(const uint16_t* upBrightness, const uint16_t* brightness, int32_t cols, int32_t planes,
                   const int32_t levels[kContourLevelCount], uint16_t* out);
