// The system font: a sans-serif face found through fontconfig and rendered
// by FreeType into coverage maps, one per character, size and weight.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/gui/QuickDraw.h"

namespace tb {

struct Glyph {
  int left;  // from the pen to the map's first column
  int top;   // from the baseline up to the map's first row
  int width;
  int rows;
  int advance;
  std::vector<uint8_t> coverage;  // width x rows, 0 to 255
};

// Never null: without a font every character is an empty glyph of a fixed
// advance, so layout still works.
const Glyph* GlyphFor(uint8_t macRomanChar, int pixelSize, bool bold);
FontInfo MetricsFor(int pixelSize, bool bold);
// Whether a font file was found and opened.
bool HaveSystemFont();

}  // namespace tb
