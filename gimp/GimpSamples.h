// Samples between GIMP's pixel buffers and the host's document: the format a
// drawable is read in, and the 16-bit mapping onto the filter's 0..32768 scale
// and back, as the command line maps 16-bit files.
#pragma once

#include <cstddef>
#include <cstdint>

// How a drawable crosses to the filter.
struct GimpSampleLayout {
  const char* babl;   // the babl format GEGL reads and writes, "R'G'B'A u16"
  int16_t planes;     // colour planes, then alpha as the first extra plane
  int16_t imageMode;  // plugInModeGrayScale ... plugInModeRGB48
  int32_t depth;      // 8 or 16 bits per sample
};

// The layout for a drawable of an image at GIMP's precision (a GimpPrecision
// value). 8-bit precisions cross at 8 bits, every other at 16: the filter
// marks 8 and 16 bits only and passes floats through unmarked, and 16 bits
// keep the levels' 1/128 steps. Samples are always the perceptual
// (gamma-encoded) ones, the values the image has when exported to PNG, on
// which the filter's levels are chosen.
GimpSampleLayout GimpChooseLayout(int precision, bool rgb, bool alpha);

// The selection's format: the mask values as GIMP stores them, 255 fully
// selected.
extern const char* const kGimpSelectionFormat;

// count samples from GIMP's buffer into the document's form. 16-bit samples
// (native order, 0..65535) land on 0..32768.
void GimpSamplesToHost(const uint8_t* gimp, uint8_t* host, size_t count, int32_t depth);

// count samples of the filter's result back into GIMP's form. original holds
// the same samples as GIMP had them: a 16-bit sample the filter handed back
// as it received it keeps its full 16-bit value, so nothing the filter left
// alone (alpha, above all) loses precision on the way through 0..32768.
void HostSamplesToGimp(const uint8_t* host, const uint8_t* original, uint8_t* gimp, size_t count, int32_t depth);
