// The row exchange: output handed back by the filter goes into the working
// copy where it was handed out from, then the areas now requested are copied
// into the host's own buffers. Any rectangle and any plane range are served.
// An output area that lies in one piece of the working copy (every plane of
// one row, or of whole rows) is handed out in place: the filter writes the
// working copy itself and nothing needs taking back.
#include <cstring>
#include <new>
#include <stdexcept>

#include "host/HostPrivate.h"

namespace {

bool AreaValid(const HostSession* s, const HostArea& a, int16_t planes) {
  const Rect& r = a.rect;
  return r.top >= 0 && r.left >= 0 && r.bottom <= s->height && r.right <= s->width && a.loPlane >= 0 &&
         a.loPlane <= a.hiPlane && a.hiPlane < planes;
}

// Walks the area's pixels in the image and in a packed buffer of the area:
// copy(imageSample, bufferSample, bytes) for each pixel's run of planes, or
// for each row's span when the area holds every plane.
template <typename Copy>
void ForEachPixel(const HostArea& a, int32_t width, int16_t planes, int32_t bytesPerSample, Copy copy) {
  size_t pixelBytes = size_t(planes) * size_t(bytesPerSample);
  size_t planeOffset = size_t(a.loPlane) * size_t(bytesPerSample);
  size_t runBytes = size_t(a.hiPlane - a.loPlane + 1) * size_t(bytesPerSample);
  size_t bufferIndex = 0;
  for (int32_t y = a.rect.top; y < a.rect.bottom; y++) {
    size_t imageIndex = (size_t(y) * size_t(width) + size_t(a.rect.left)) * pixelBytes + planeOffset;
    if (runBytes == pixelBytes) {
      // Every plane: the row's span is one run.
      size_t spanBytes = size_t(a.rect.right - a.rect.left) * pixelBytes;
      copy(imageIndex, bufferIndex, spanBytes);
      bufferIndex += spanBytes;
      continue;
    }
    for (int32_t x = a.rect.left; x < a.rect.right; x++) {
      copy(imageIndex, bufferIndex, runBytes);
      imageIndex += pixelBytes;
      bufferIndex += runBytes;
    }
  }
}

size_t AreaBytes(const HostArea& a, int32_t bytesPerSample) {
  return size_t(a.rect.bottom - a.rect.top) * size_t(a.rect.right - a.rect.left) * size_t(a.hiPlane - a.loPlane + 1) *
         size_t(bytesPerSample);
}

// Fills buffer from the image for the area; the data pointer is null for an
// empty area, so a filter that reads it anyway faults at once.
void HandOut(const uint8_t* image, const HostArea& a, int32_t width, int16_t planes,
             int32_t bytesPerSample, std::vector<uint8_t>* buffer, void** data) {
  if (HostRectIsEmpty(a.rect)) {
    buffer->clear();
    *data = nullptr;
    return;
  }
  buffer->resize(AreaBytes(a, bytesPerSample));
  uint8_t* out = buffer->data();
  const uint8_t* in = image;
  ForEachPixel(a, width, planes, bytesPerSample, [&](size_t imageIndex, size_t bufferIndex, size_t n) {
    std::memcpy(out + bufferIndex, in + imageIndex, n);
  });
  *data = buffer->data();
}

// The area's place in the image when its bytes lie there in one piece, else null.
uint8_t* InPlace(uint8_t* image, const HostArea& a, int32_t width, int16_t planes, int32_t bytesPerSample) {
  const Rect& r = a.rect;
  bool everyPlane = a.loPlane == 0 && a.hiPlane == planes - 1;
  bool oneRun = r.bottom - r.top == 1 || (r.left == 0 && r.right == width);
  if (!everyPlane || !oneRun) return nullptr;
  return image + (size_t(r.top) * size_t(width) + size_t(r.left)) * size_t(planes) * size_t(bytesPerSample);
}

}  // namespace

OSErr HostExchangeRows(HostSession* s) {
  FilterRecord* fr = &s->record;
  if (s->outHandedOut) {
    uint8_t* image = s->working.data();
    const uint8_t* out = s->outBuffer.data();
    ForEachPixel(s->outArea, s->width, s->planes, s->bytesPerSample,
                 [&](size_t imageIndex, size_t bufferIndex, size_t n) {
                   std::memcpy(image + imageIndex, out + bufferIndex, n);
                 });
    s->outHandedOut = false;
  }

  HostArea in{fr->inRect, fr->inLoPlane, fr->inHiPlane};
  HostArea out{fr->outRect, fr->outLoPlane, fr->outHiPlane};
  HostArea mask{fr->maskRect, 0, 0};
  bool wantIn = !HostRectIsEmpty(in.rect);
  bool wantOut = !HostRectIsEmpty(out.rect);
  // The host's own knowledge of the selection counts, not the record's flag,
  // which the filter could change.
  bool haveSelection = !s->selection.empty();
  bool wantMask = haveSelection && !HostRectIsEmpty(mask.rect);
  if ((wantIn && !AreaValid(s, in, s->planes)) || (wantOut && !AreaValid(s, out, s->planes)) ||
      (wantMask && !AreaValid(s, mask, 1)))
    return paramErr;

  try {
    // inData is a copy: the filter may rewrite it in place.
    HandOut(s->working.data(), in, s->width, s->planes, s->bytesPerSample, &s->inBuffer, &fr->inData);
    // outData starts as the document's own samples, so an area the filter
    // leaves alone comes back unchanged.
    uint8_t* direct = wantOut ? InPlace(s->working.data(), out, s->width, s->planes, s->bytesPerSample) : nullptr;
    if (direct) fr->outData = direct;
    else HandOut(s->working.data(), out, s->width, s->planes, s->bytesPerSample, &s->outBuffer, &fr->outData);
    wantOut = wantOut && !direct;
    if (haveSelection) HandOut(s->selection.data(), mask, s->width, 1, 1, &s->maskBuffer, &fr->maskData);
  } catch (const std::bad_alloc&) {
    fr->inData = fr->outData = fr->maskData = nullptr;
    return memFullErr;
  } catch (const std::length_error&) {
    fr->inData = fr->outData = fr->maskData = nullptr;
    return memFullErr;
  }
  s->outHandedOut = wantOut;
  s->outArea = out;
  return noErr;
}
