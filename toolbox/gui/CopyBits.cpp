// CopyBits: block copies between pixel maps, scaled by nearest pixel when the
// two rectangles differ in size, and clipped so that no byte outside either
// map is read or written.
#include <cstring>
#include <vector>

#include "toolbox/gui/QDPrivate.h"

namespace {

void CopyRow(uint8_t* dst, const uint8_t* src, int pixels, int16_t mode) {
  if (mode == srcXor) {
    for (int i = 0; i < pixels * tb::kBytesPerPixel; i += tb::kBytesPerPixel) {
      dst[i + 1] ^= src[i + 1];
      dst[i + 2] ^= src[i + 2];
      dst[i + 3] ^= src[i + 3];
    }
  } else {
    std::memmove(dst, src, size_t(pixels) * tb::kBytesPerPixel);
  }
}

}  // namespace

extern "C" {

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn) {
  if (!srcBits || !dstBits || !srcBits->baseAddr || !dstBits->baseAddr) return;
  if (tb::IsEmpty(*srcRect) || tb::IsEmpty(*dstRect)) return;
  // What of the destination may change: its map, the mask, and the current
  // port's clip when the destination is that port's map.
  Rect limit = dstBits->bounds;
  if (maskRgn && !tb::Intersect(limit, (**maskRgn).rgnBBox, &limit)) return;
  GrafPtr port = tb::CurrentPort();
  if (port && port->pixMap.baseAddr == dstBits->baseAddr && !tb::Intersect(limit, tb::DrawableRect(port), &limit))
    return;
  Rect target;
  if (!tb::Intersect(*dstRect, limit, &target)) return;

  const int srcW = srcRect->right - srcRect->left, srcH = srcRect->bottom - srcRect->top;
  const int dstW = dstRect->right - dstRect->left, dstH = dstRect->bottom - dstRect->top;
  const PixMap src{srcBits->baseAddr, srcBits->rowBytes, srcBits->bounds, 32, 3, 8};
  const PixMap dst{dstBits->baseAddr, dstBits->rowBytes, dstBits->bounds, 32, 3, 8};
  const Rect& sb = srcBits->bounds;

  // A copy within one map may overlap; a staging row keeps it exact.
  std::vector<uint8_t> row(size_t(target.right - target.left) * tb::kBytesPerPixel);
  std::vector<int> rows;
  for (int y = target.top; y < target.bottom; ++y) rows.push_back(y);
  if (srcBits->baseAddr == dstBits->baseAddr && dstRect->top > srcRect->top) rows.assign(rows.rbegin(), rows.rend());

  for (int y : rows) {
    int sy = srcRect->top + int((long long)(y - dstRect->top) * srcH / dstH);
    if (sy < sb.top || sy >= sb.bottom) continue;
    // The run of destination columns whose source column lies inside the map.
    int first = -1, last = -1;
    for (int x = target.left; x < target.right; ++x) {
      int sx = srcRect->left + int((long long)(x - dstRect->left) * srcW / dstW);
      if (sx < sb.left || sx >= sb.right) continue;
      if (first < 0) first = x;
      last = x;
      std::memcpy(&row[size_t(x - target.left) * tb::kBytesPerPixel], tb::PixelAt(src, sx, sy), tb::kBytesPerPixel);
    }
    if (first < 0) continue;
    CopyRow(tb::PixelAt(dst, first, y), &row[size_t(first - target.left) * tb::kBytesPerPixel], last - first + 1, mode);
  }
  tb::NoteDrawn();
}

}  // extern "C"
