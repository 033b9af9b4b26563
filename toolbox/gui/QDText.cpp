// QuickDraw's text: the port's font settings, measuring, and drawing glyphs
// in the foreground colour, blended by their coverage, from the pen along
// the baseline.
#include <algorithm>

#include "toolbox/gui/QDFonts.h"
#include "toolbox/gui/QDPrivate.h"

namespace {

// Falls back to the system font size when there is no port or its size is zero or negative, so a
// port fresh from InitPort, whose txSize is 0, draws at the system size. The result never exceeds
// 255.
int PortSize(GrafPtr port) {
  int size = port && port->txSize > 0 ? port->txSize : tb::kSystemFontSize;
  return std::min(size, 255);
}

bool PortBold(GrafPtr port) { return port && (port->txFace & bold); }

// Moves one colour byte towards the foreground in proportion to coverage: 0 leaves it alone and
// 255 gives the foreground's high byte exactly. White 255 under black at coverage 128 becomes 255
// + (0 - 255) * 128 / 255 = 127.
uint8_t Blend(uint8_t under, uint16_t colour, int coverage) {
  int c = colour >> 8;
  return uint8_t(under + (c - under) * coverage / 255);
}

void DrawGlyph(GrafPtr port, const tb::Glyph& g, int penX, int baseline, const Rect& drawable) {
  for (int row = 0; row < g.rows; ++row) {
    // g.top counts upwards from the baseline: with baseline 20 and top 9, the glyph's first row
    // lands on y = 11.
    int y = baseline - g.top + row;
    if (y < drawable.top || y >= drawable.bottom) continue;
    for (int col = 0; col < g.width; ++col) {
      int x = penX + g.left + col;
      int a = g.coverage[size_t(row) * g.width + col];
      // This test and the row test above keep PixelAt within the drawable rectangle.
      if (a == 0 || x < drawable.left || x >= drawable.right) continue;
      uint8_t* p = tb::PixelAt(port->pixMap, x, y);
      // Inversion has no halfway state, so pixels of at least half coverage are inverted and
      // fainter edge pixels are left alone. Every other mode blends.
      if (port->txMode == srcXor) {
        if (a >= 128) tb::InvertRGB(p);
        continue;
      }
      p[0] = 0xFF;
      p[1] = Blend(p[1], port->fg.red, a);
      p[2] = Blend(p[2], port->fg.green, a);
      p[3] = Blend(p[3], port->fg.blue, a);
    }
  }
}

}  // namespace

extern "C" {

void TextFont(int16_t font) {
  if (GrafPtr port = tb::CurrentPort()) port->txFont = font;
}

void TextSize(int16_t size) {
  if (GrafPtr port = tb::CurrentPort()) port->txSize = size;
}

void TextFace(int16_t face) {
  if (GrafPtr port = tb::CurrentPort()) port->txFace = face;
}

void TextMode(int16_t mode) {
  if (GrafPtr port = tb::CurrentPort()) port->txMode = mode;
}

void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  GrafPtr port = tb::CurrentPort();
  if (!port || !textBuf || byteCount <= 0) return;
  const auto* text = static_cast<const uint8_t*>(textBuf) + firstByte;
  const int size = PortSize(port);
  const bool isBold = PortBold(port);
  const Rect drawable = tb::DrawableRect(port);
  // Summed as an int so that a long run cannot wrap; only the stored pen position is clamped to 16
  // bits.
  int x = port->pen.pnLoc.h;
  const int baseline = port->pen.pnLoc.v;
  for (int i = 0; i < byteCount; ++i) {
    const tb::Glyph* g = tb::GlyphFor(text[i], size, isBold);
    // With nothing drawable the glyphs are skipped, but the pen still advances as if they had been
    // drawn.
    if (!tb::IsEmpty(drawable)) DrawGlyph(port, *g, x, baseline, drawable);
    x += g->advance;
  }
  port->pen.pnLoc.h = int16_t(std::clamp(x, -32768, 32767));
  tb::NoteDrawn();
}

void DrawString(ConstStr255Param s) {
  if (s) DrawText(s + 1, 0, s[0]);
}

void DrawChar(int16_t ch) {
  uint8_t c = uint8_t(ch);
  DrawText(&c, 0, 1);
}

int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  if (!textBuf || byteCount <= 0) return 0;
  GrafPtr port = tb::CurrentPort();
  const auto* text = static_cast<const uint8_t*>(textBuf) + firstByte;
  int width = 0;
  // Uses the same size, boldness and advances as DrawText, so the width matches the distance the
  // pen will move, up to the 16-bit limits. Without a port it measures plain text at the system
  // size.
  for (int i = 0; i < byteCount; ++i) width += tb::GlyphFor(text[i], PortSize(port), PortBold(port))->advance;
  return int16_t(std::min(width, 32767));
}

int16_t StringWidth(ConstStr255Param s) { return s ? TextWidth(s + 1, 0, s[0]) : 0; }

int16_t CharWidth(int16_t ch) {
  uint8_t c = uint8_t(ch);
  return TextWidth(&c, 0, 1);
}

void GetFontInfo(FontInfo* info) {
  GrafPtr port = tb::CurrentPort();
  *info = tb::MetricsFor(PortSize(port), PortBold(port));
}

}  // extern "C"
