// QuickDraw: graphics ports and the pen, lines, rectangles, RGB colours,
// rectangular regions, text, 32-bit off-screen graphics worlds, block copies,
// the main screen and the cursor. All drawing lands in pixel buffers that the
// toolbox owns; a presentation backend shows a window's buffer.
//
// Coordinates are those of the port, x to the right and y downwards. Point
// (x, y) stands for the pixel whose top-left corner it is; a rectangle covers
// the rows top to bottom - 1 and the columns left to right - 1. Pixels are 32
// bits, the bytes alpha, red, green, blue in that order.
#pragma once

#include "toolbox/core/MacTypes.h"

struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};

// Eight rows of eight pixels, the high bit of a row its leftmost pixel; a set
// bit draws in the foreground colour.
struct Pattern {
  uint8_t pat[8];
};

struct PenState {
  Point pnLoc;
  Point pnSize;
  int16_t pnMode;
  Pattern pnPat;
};

// A pixel map begins as a bit map does, so either may be handed to CopyBits.
struct BitMap {
  Ptr baseAddr;
  int32_t rowBytes;
  Rect bounds;
};

struct PixMap {
  Ptr baseAddr;
  int32_t rowBytes;
  Rect bounds;
  int16_t pixelSize;  // always 32
  int16_t cmpCount;   // 3
  int16_t cmpSize;    // 8
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

// Regions are rectangles here: a region made from several rectangles is
// their bounding box.
struct MacRegion {
  uint16_t rgnSize;
  Rect rgnBBox;
};
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

// A port and a graphics world are one thing, as in Carbon; a window's port is
// reached through GetWindowPort.
struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr GWorldPtr;

struct GDevice {
  int16_t gdType;
  PixMapHandle gdPMap;
  Rect gdRect;  // the screen's bounds in global coordinates
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

struct FontInfo {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
};

struct Cursor {
  uint16_t data[16];
  uint16_t mask[16];
  Point hotSpot;
};

typedef OSErr QDErr;
typedef uint32_t GWorldFlags;

// Transfer modes. The pattern modes apply to the pen; patXor inverts the
// pixels under the set bits of the pen pattern, whatever the colours.
enum : int16_t {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
};

// The classic colour constants for ForeColor and BackColor.
enum : int32_t {
  blackColor = 33,
  whiteColor = 30,
  redColor = 205,
  greenColor = 341,
  blueColor = 409,
  cyanColor = 273,
  magentaColor = 137,
  yellowColor = 69,
};

enum : int16_t {
  normal = 0,
  bold = 1,
};

enum : GWorldFlags {
  pixelsLocked = 1u << 7,
};

extern "C" {

// The current port. SetPort(nullptr) is ignored.
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// Makes port current and returns whether it was not already; *savedPort
// receives the previous one.
Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
void GetQDGlobalsScreenBits(BitMap* screenBits);

// Pen.
void PenNormal(void);
void PenMode(int16_t mode);
void PenSize(int16_t width, int16_t height);
void PenPat(const Pattern* pat);
void GetPenState(PenState* pnState);
void SetPenState(const PenState* pnState);
void MoveTo(int16_t h, int16_t v);
void Move(int16_t dh, int16_t dv);
// Draws from the pen location to (h, v), both end points included.
void LineTo(int16_t h, int16_t v);
void Line(int16_t dh, int16_t dv);
void GetPen(Point* pt);

Pattern* GetQDGlobalsBlack(Pattern* black);
Pattern* GetQDGlobalsWhite(Pattern* white);
Pattern* GetQDGlobalsGray(Pattern* gray);
Pattern* GetQDGlobalsLightGray(Pattern* ltGray);
Pattern* GetQDGlobalsDarkGray(Pattern* dkGray);

// Colours: 16-bit components, drawn as their high bytes.
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void ForeColor(int32_t color);
void BackColor(int32_t color);

// Rectangle and point arithmetic.
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRect(Rect* r, int16_t dh, int16_t dv);
void InsetRect(Rect* r, int16_t dh, int16_t dv);
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* rect1, const Rect* rect2);
Boolean EmptyRect(const Rect* r);
void SetPt(Point* pt, int16_t h, int16_t v);
Boolean EqualPt(Point pt1, Point pt2);
// Between the current port's coordinates and the screen's.
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);

// Shapes, drawn in the current port through its clip.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);

// Regions and the clip.
RgnHandle NewRgn(void);
void DisposeRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn);
Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
Boolean EmptyRgn(RgnHandle rgn);
void ClipRect(const Rect* r);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);

// Text in the system font (a sans-serif face found through fontconfig), at
// the pen location as the baseline's left end; the pen moves past the text.
void TextFont(int16_t font);
void TextSize(int16_t size);
void TextFace(int16_t face);
void TextMode(int16_t mode);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
void DrawChar(int16_t ch);
int16_t StringWidth(ConstStr255Param s);
int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount);
int16_t CharWidth(int16_t ch);
void GetFontInfo(FontInfo* info);

// Off-screen graphics worlds of 32 bits per pixel (depth 0 means the
// screen's, which is 32). The pixels start as zero bytes; memFullErr when
// the memory is refused, paramErr for another depth or an empty rectangle.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, void* cTable, GDHandle aGDevice,
                GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenWorld);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
long GetPixRowBytes(PixMapHandle pm);
GDHandle GetMainDevice(void);
GDHandle GetGDevice(void);

// Copies srcRect of one pixel map onto dstRect of another, scaled when the
// sizes differ, clipped to both maps, to maskRgn and, when the destination is
// the current port's, to that port's clip. Modes srcCopy and srcXor.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn);

// The cursor: the presentation backend shows the arrow for every cursor
// but remembers which was set.
void InitCursor(void);
void SetCursor(const Cursor* crsr);
Cursor* GetQDGlobalsArrow(Cursor* arrow);

}  // extern "C"
