// Regions, which are rectangles here, and the port's clip. A region is a
// handle from the Memory Manager, so (**rgn).rgnBBox reads as it always has.
#include "toolbox/core/Memory.h"
#include "toolbox/gui/QDPrivate.h"

namespace {

constexpr uint16_t kRectRegionSize = 10;  // the size of a rectangular region's record

void Store(RgnHandle rgn, const Rect& r) {
  if (!rgn) return;
  (**rgn).rgnSize = kRectRegionSize;
  (**rgn).rgnBBox = tb::IsEmpty(r) ? Rect{0, 0, 0, 0} : r;
}

}  // namespace

extern "C" {

RgnHandle NewRgn(void) {
  Handle h = NewHandleClear(sizeof(MacRegion));
  if (!h) return nullptr;
  auto rgn = reinterpret_cast<RgnHandle>(h);
  Store(rgn, Rect{0, 0, 0, 0});
  return rgn;
}

void DisposeRgn(RgnHandle rgn) {
  if (rgn) DisposeHandle(reinterpret_cast<Handle>(rgn));
}

void RectRgn(RgnHandle rgn, const Rect* r) { Store(rgn, *r); }

void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  Store(rgn, Rect{top, left, bottom, right});
}

void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
  if (srcRgn) Store(dstRgn, (**srcRgn).rgnBBox);
}

Rect* GetRegionBounds(RgnHandle region, Rect* bounds) {
  *bounds = region ? (**region).rgnBBox : Rect{0, 0, 0, 0};
  return bounds;
}

Boolean EmptyRgn(RgnHandle rgn) { return !rgn || tb::IsEmpty((**rgn).rgnBBox); }

void ClipRect(const Rect* r) {
  if (GrafPtr port = tb::CurrentPort()) port->clipRect = tb::IsEmpty(*r) ? Rect{0, 0, 0, 0} : *r;
}

void GetClip(RgnHandle rgn) {
  if (GrafPtr port = tb::CurrentPort()) Store(rgn, port->clipRect);
}

void SetClip(RgnHandle rgn) {
  if (GrafPtr port = tb::CurrentPort()) port->clipRect = rgn ? (**rgn).rgnBBox : tb::kWideOpen;
}

}  // extern "C"
