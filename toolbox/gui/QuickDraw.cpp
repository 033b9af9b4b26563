// QuickDraw's port state: the current port, the pen, the colours, and the
// arithmetic of rectangles and points.
#include "toolbox/gui/QuickDraw.h"

#include <algorithm>

#include "toolbox/gui/QDPrivate.h"

namespace tb {
// Where a port's coordinates sit on the screen (a window's content origin).
Point PortGlobalOffset(GrafPtr port);
}  // namespace tb

namespace {

GrafPtr gCurrentPort = nullptr;
// Goes up by one with each NoteDrawn, so two different readings mean that drawing was noted in
// between.
uint64_t gDrawGeneration = 0;

constexpr Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhite = {{0, 0, 0, 0, 0, 0, 0, 0}};
// The rows 10101010 and 01010101 alternate into a checkerboard with half the pixels set. The light
// gray sets two bits in eight, the dark gray six.
constexpr Pattern kGray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr Pattern kLightGray = {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr Pattern kDarkGray = {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

constexpr RGBColor kBlackRGB = {0, 0, 0};
constexpr RGBColor kWhiteRGB = {0xFFFF, 0xFFFF, 0xFFFF};

// Saturates where a plain cast would wrap: 32767 + 10 stays 32767 and does not turn negative.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

// The eight classic colours by their old constants.
RGBColor ClassicColor(int32_t color) {
  switch (color) {
    case whiteColor:
      return kWhiteRGB;
    case redColor:
      return {0xDD6B, 0x08C2, 0x06A2};
    case greenColor:
      return {0x0000, 0x8000, 0x11B0};
    case blueColor:
      return {0x0000, 0x0000, 0xD400};
    case cyanColor:
      return {0x0241, 0xAB54, 0xEAFF};
    case magentaColor:
      return {0xF2D7, 0x0856, 0x84EC};
    case yellowColor:
      return {0xFC00, 0xF37D, 0x052F};
    // blackColor lands here along with any value that is not a classic constant.
    default:
      return kBlackRGB;
  }
}

}  // namespace

namespace tb {

GrafPtr CurrentPort() { return gCurrentPort; }
void SetCurrentPort(GrafPtr port) { gCurrentPort = port; }

// Points the port at pixels the caller supplies; nothing is allocated here, so the buffer must
// last as long as the port draws into it.
void InitPort(GrafPtr port, Ptr pixels, int32_t rowBytes, const Rect& bounds) {
  port->pixMap = PixMap{pixels, rowBytes, bounds, 32, 3, 8};
  // GetPortPixMap hands out the address of this pointer as a handle, and the pointer leads back
  // into the port itself. The port must therefore stay where it is: a plain copy of the structure
  // would still refer to the original's pixel map.
  port->pixMapPtr = &port->pixMap;
  port->portRect = bounds;
  port->clipRect = kWideOpen;
  port->visRect = bounds;
  // A Point holds v before h, so the pen starts at the top left of the bounds, one pixel in size.
  port->pen = PenState{{bounds.top, bounds.left}, {1, 1}, patCopy, kBlack};
  port->fg = kBlackRGB;
  port->bg = kWhiteRGB;
  port->txFont = 0;
  port->txSize = 0;
  port->txFace = normal;
  port->txMode = srcOr;
}

// Has to run before a port's memory is released, or gCurrentPort would be left pointing at it. If
// another port is current, nothing changes.
void ForgetPort(GrafPtr port) {
  if (gCurrentPort == port) gCurrentPort = nullptr;
}

uint64_t DrawGeneration() { return gDrawGeneration; }
void NoteDrawn() { ++gDrawGeneration; }

// Zero width or height counts as empty, and so do edges in reverse order.
bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The result is built in a local first, so out may be the same rectangle as a or b; DrawableRect
// relies on this. Rectangles that only share an edge do not meet: rows 0 to 10 and 10 to 20 give
// top 10 and bottom 10, which is empty.
bool Intersect(const Rect& a, const Rect& b, Rect* out) {
  Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  if (IsEmpty(r)) {
    *out = Rect{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

// The part of the port that may be touched: inside the pixel buffer, the visible area and the
// clip. If the first step finds nothing, r is all zeros and the second step stays empty too, so
// its result needs no check in between.
Rect DrawableRect(GrafPtr port) {
  Rect r;
  Intersect(port->pixMap.bounds, port->visRect, &r);
  Intersect(r, port->clipRect, &r);
  return r;
}

}  // namespace tb

extern "C" {

void GetPort(GrafPtr* port) { *port = gCurrentPort; }

void SetPort(GrafPtr port) {
  // Since null is ignored here, code that must put back a saved port that may be null uses
  // tb::SetCurrentPort instead.
  if (port) gCurrentPort = port;
}

Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort) {
  CGrafPtr old = gCurrentPort;
  // The old port is read before the switch, and a caller that does not want it may pass null.
  if (outOldPort) *outOldPort = old;
  SetPort(inNewPort);
  return old != inNewPort;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  *rect = port->portRect;
  return rect;
}

PixMapHandle GetPortPixMap(CGrafPtr port) { return &port->pixMapPtr; }

// The cast works because PixMap starts with the same three members as BitMap, in the same order; a
// member added ahead of them would break it.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return reinterpret_cast<const BitMap*>(&port->pixMap); }

// Resets size, mode and pattern but leaves the pen where it is.
void PenNormal(void) {
  if (!gCurrentPort) return;
  PenState& pen = gCurrentPort->pen;
  pen.pnSize = Point{1, 1};
  pen.pnMode = patCopy;
  pen.pnPat = kBlack;
}

void PenMode(int16_t mode) {
  if (gCurrentPort) gCurrentPort->pen.pnMode = mode;
}

void PenSize(int16_t width, int16_t height) {
  // The arguments come as width, height while Point wants vertical first, hence the swap. Negative
  // sizes become 0.
  if (gCurrentPort) gCurrentPort->pen.pnSize = Point{std::max<int16_t>(height, 0), std::max<int16_t>(width, 0)};
}

void PenPat(const Pattern* pat) {
  if (gCurrentPort) gCurrentPort->pen.pnPat = *pat;
}

void GetPenState(PenState* pnState) {
  if (gCurrentPort) *pnState = gCurrentPort->pen;
}

void SetPenState(const PenState* pnState) {
  if (gCurrentPort) gCurrentPort->pen = *pnState;
}

void MoveTo(int16_t h, int16_t v) {
  if (gCurrentPort) gCurrentPort->pen.pnLoc = Point{v, h};
}

void Move(int16_t dh, int16_t dv) {
  if (!gCurrentPort) return;
  Point& loc = gCurrentPort->pen.pnLoc;
  // The sums are formed as int and then clamped, so a large move stops at the edge of the
  // coordinate range.
  loc = Point{Clamp16(loc.v + dv), Clamp16(loc.h + dh)};
}

void Line(int16_t dh, int16_t dv) {
  if (!gCurrentPort) return;
  Point loc = gCurrentPort->pen.pnLoc;
  // Turns the distance into an absolute end point and leaves the drawing to LineTo.
  LineTo(Clamp16(loc.h + dh), Clamp16(loc.v + dv));
}

void GetPen(Point* pt) {
  if (gCurrentPort) *pt = gCurrentPort->pen.pnLoc;
}

// Each of these getters copies the pattern into the caller's storage and returns that same
// pointer, so the call can be used directly as an argument.
Pattern* GetQDGlobalsBlack(Pattern* black) { return &(*black = kBlack); }
Pattern* GetQDGlobalsWhite(Pattern* white) { return &(*white = kWhite); }
Pattern* GetQDGlobalsGray(Pattern* gray) { return &(*gray = kGray); }
Pattern* GetQDGlobalsLightGray(Pattern* ltGray) { return &(*ltGray = kLightGray); }
Pattern* GetQDGlobalsDarkGray(Pattern* dkGray) { return &(*dkGray = kDarkGray); }

void RGBForeColor(const RGBColor* color) {
  if (gCurrentPort) gCurrentPort->fg = *color;
}

void RGBBackColor(const RGBColor* color) {
  if (gCurrentPort) gCurrentPort->bg = *color;
}

// Without a port the answer is black, and white for the background, the same colours InitPort
// sets.
void GetForeColor(RGBColor* color) { *color = gCurrentPort ? gCurrentPort->fg : kBlackRGB; }

void GetBackColor(RGBColor* color) { *color = gCurrentPort ? gCurrentPort->bg : kWhiteRGB; }

// The constant is converted at once, so the port only keeps RGB values and GetForeColor returns
// the converted colour.
void ForeColor(int32_t color) {
  RGBColor c = ClassicColor(color);
  RGBForeColor(&c);
}

void BackColor(int32_t color) {
  RGBColor c = ClassicColor(color);
  RGBBackColor(&c);
}

// The parameters run left, top, right, bottom but Rect stores top, left, bottom, right.
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) { *r = Rect{top, left, bottom, right}; }

// Each edge is clamped by itself, so a rectangle pushed against the limit shrinks: left 100 and
// right 32760 moved by 10 become 110 and 32767.
void OffsetRect(Rect* r, int16_t dh, int16_t dv) {
  *r = Rect{Clamp16(r->top + dv), Clamp16(r->left + dh), Clamp16(r->bottom + dv), Clamp16(r->right + dh)};
}

void InsetRect(Rect* r, int16_t dh, int16_t dv) {
  // Negative distances grow the rectangle. Columns 0 to 10 inset by 5 give left 5 and right 5,
  // which already counts as empty.
  Rect in{Clamp16(r->top + dv), Clamp16(r->left + dh), Clamp16(r->bottom - dv), Clamp16(r->right - dh)};
  // A rectangle inset past its middle becomes the empty rectangle.
  *r = tb::IsEmpty(in) ? Rect{0, 0, 0, 0} : in;
}

Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect) { return tb::Intersect(*src1, *src2, dstRect); }

void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
  // An empty source must not stretch the union towards its position, so the other rectangle is
  // taken unchanged. If both are empty, the result is a copy of src2.
  if (tb::IsEmpty(*src1)) {
    *dstRect = *src2;
  } else if (tb::IsEmpty(*src2)) {
    *dstRect = *src1;
  } else {
    *dstRect = Rect{std::min(src1->top, src2->top), std::min(src1->left, src2->left),
                    std::max(src1->bottom, src2->bottom), std::max(src1->right, src2->right)};
  }
}

// The right and bottom edges are outside, so a point on the border between two adjoining
// rectangles belongs to just one of them.
Boolean PtInRect(Point pt, const Rect* r) {
  return pt.v >= r->top && pt.v < r->bottom && pt.h >= r->left && pt.h < r->right;
}

// Compares edges, not areas: two empty rectangles at different places are unequal.
Boolean EqualRect(const Rect* rect1, const Rect* rect2) {
  return rect1->top == rect2->top && rect1->left == rect2->left && rect1->bottom == rect2->bottom &&
         rect1->right == rect2->right;
}

Boolean EmptyRect(const Rect* r) { return tb::IsEmpty(*r); }

void SetPt(Point* pt, int16_t h, int16_t v) { *pt = Point{v, h}; }

Boolean EqualPt(Point pt1, Point pt2) { return pt1.h == pt2.h && pt1.v == pt2.v; }

void LocalToGlobal(Point* pt) {
  if (!gCurrentPort) return;
  Point o = tb::PortGlobalOffset(gCurrentPort);
  *pt = Point{Clamp16(pt->v + o.v), Clamp16(pt->h + o.h)};
}

// Undoes LocalToGlobal under the same current port and offset, exact unless a coordinate was
// clamped on the way. Without a port the point stays as it was.
void GlobalToLocal(Point* pt) {
  if (!gCurrentPort) return;
  Point o = tb::PortGlobalOffset(gCurrentPort);
  *pt = Point{Clamp16(pt->v - o.v), Clamp16(pt->h - o.h)};
}

}  // extern "C"
