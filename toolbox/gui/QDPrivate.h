// QuickDraw's inside, shared by the toolbox files that draw: the port record,
// the current port, clipping and the pixel operations of the pen.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/gui/QuickDraw.h"

struct OpaqueWindowPtr;

struct OpaqueGrafPtr {
  PixMap pixMap;
  PixMapPtr pixMapPtr;  // the master pointer, so &pixMapPtr is the PixMapHandle
  Rect portRect;        // the same as pixMap.bounds: ports here have no origin of their own
  Rect clipRect;
  Rect visRect;  // the port rectangle, or the area being updated during an update
  PenState pen;
  RGBColor fg;
  RGBColor bg;
  int16_t txFont;
  int16_t txSize;
  int16_t txFace;
  int16_t txMode;
  OpaqueWindowPtr* window;  // the window this port belongs to; null for a graphics world
  Ptr worldPixels;          // a graphics world's pixels, from the Memory Manager
};

namespace tb {

constexpr int kBytesPerPixel = 4;
constexpr int16_t kSystemFontSize = 12;
// Clip and update rectangles that stand for "everything".
constexpr Rect kWideOpen = {-32767, -32767, 32767, 32767};

// The current port; null until a window or world is made current.
GrafPtr CurrentPort();
// Unlike SetPort, also takes null (to put back "no port").
void SetCurrentPort(GrafPtr port);
// Gives a port its pixels, its rectangle and the default state of a fresh port.
void InitPort(GrafPtr port, Ptr pixels, int32_t rowBytes, const Rect& bounds);
// A port that goes away stops being current.
void ForgetPort(GrafPtr port);

// The main screen's bounds in global coordinates; the presentation backend
// sets them.
void SetScreenBounds(const Rect& bounds);

// Counts every change to any port's pixels, so a presenter can tell when to
// show a window again.
uint64_t DrawGeneration();
void NoteDrawn();

// The part of the port that drawing may touch: its pixels, its clip and,
// during an update, the area being updated.
Rect DrawableRect(GrafPtr port);
bool Intersect(const Rect& a, const Rect& b, Rect* out);
bool IsEmpty(const Rect& r);

inline uint8_t* PixelAt(const PixMap& pm, int x, int y) {
  return reinterpret_cast<uint8_t*>(pm.baseAddr) + ptrdiff_t(y - pm.bounds.top) * pm.rowBytes +
         ptrdiff_t(x - pm.bounds.left) * kBytesPerPixel;
}
inline void StoreRGB(uint8_t* p, const RGBColor& c) {
  p[0] = 0xFF;
  p[1] = uint8_t(c.red >> 8);
  p[2] = uint8_t(c.green >> 8);
  p[3] = uint8_t(c.blue >> 8);
}
inline void InvertRGB(uint8_t* p) {
  p[1] = uint8_t(~p[1]);
  p[2] = uint8_t(~p[2]);
  p[3] = uint8_t(~p[3]);
}

// Fills r (already inside DrawableRect) with the pen's pattern and mode, or,
// for erase, with the background colour.
void PenFill(GrafPtr port, const Rect& r, int16_t mode, const Pattern& pat);
void BackgroundFill(GrafPtr port, const Rect& r);
// One horizontal run [left, right) of row y, clipped here.
void PenSpan(GrafPtr port, int y, int left, int right, int16_t mode, const Pattern& pat);

}  // namespace tb
