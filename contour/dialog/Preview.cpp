// The threshold dialog's preview: the marking rule run over the viewport
// only, one image pixel per screen pixel, into an off-screen world that the
// preview item's draw routine copies into the dialog in one block.
#include <algorithm>
#include <cstring>
#include <utility>

#include "contour/MarkRow.h"
#include "contour/dialog/ThresholdDialogPrivate.h"
#include "harness/dialog/DialogHelpers.h"

GWorldPtr gProxyPtr = nullptr;

namespace {

// The marking kernel takes 16-bit levels; on brightness 0 to 255 every level
// at or below 0 marks nothing, as does every level above 255, so clamping to
// just outside that range changes nothing.
int16_t KernelLevel(int32_t level) { return int16_t(std::clamp<int32_t>(level, -1, kHighestLevel + 1)); }

constexpr int32_t kBinShift16 = 7;

// Brightness on the 0 to 255 scale of `width` pixels of a row.
void Brightness8(const Ptr row, int32_t width, int32_t planes, int32_t sampleBytes, Ptr scratch16, uint8_t* out) {
  if (sampleBytes == 1) {
    BrightnessRow8(reinterpret_cast<const uint8_t*>(row), width, planes, out);
    return;
  }
  auto* wide = reinterpret_cast<uint16_t*>(scratch16);
  BrightnessRow16(reinterpret_cast<const uint16_t*>(row), width, planes, wide);
  for (int32_t x = 0; x < width; x++) out[x] = uint8_t(std::min<uint32_t>(255, uint32_t(wide[x]) >> kBinShift16));
}

void DrawNoPreview(const Rect& r) {
  RGBForeColor(&kPreviewMidGrey);
  PaintRect(&r);
  RGBForeColor(&kDialogBlack);
  static const unsigned char kText[] = "\x1cNo preview: memory is short";
  int16_t width = StringWidth(kText);
  FontInfo fi;
  GetFontInfo(&fi);
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t((r.top + r.bottom + fi.ascent - fi.descent) / 2));
  DrawString(kText);
}

}  // namespace

void _ComputePreview(NamedImage* image, const ImageInfo* info, int32_t sampleBytes, const Rect* viewport,
                     const int32_t levels[4], const PreviewBuffers* buffers, GWorldPtr world) {
  if (!world) return;
  PixMapHandle pixels = GetGWorldPixMap(world);
  if (!LockPixels(pixels)) return;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);

  Rect bounds;
  GetPortBounds(world, &bounds);
  const int32_t planes = std::abs(int32_t(info->storedPlanes));
  const int32_t width = std::min<int32_t>(viewport->right - viewport->left, bounds.right - bounds.left);
  const int32_t height = std::min<int32_t>(viewport->bottom - viewport->top, bounds.bottom - bounds.top);
  const int16_t kernelLevels[4] = {KernelLevel(levels[0]), KernelLevel(levels[1]), KernelLevel(levels[2]),
                                   KernelLevel(levels[3])};
  // Only the viewport's columns are read: the cost follows the preview, not
  // the image. The viewport's first column has no left neighbour here, which
  // is why the preview's leftmost column is never tinted.
  const int32_t offset = viewport->left * planes * sampleBytes;
  const int32_t count = width * planes * sampleBytes;
  Ptr previous = buffers->previous, current = buffers->current;
  auto* upBrightness = reinterpret_cast<uint8_t*>(buffers->previousBrightness);
  auto* brightness = reinterpret_cast<uint8_t*>(buffers->currentBrightness);
  auto* marks = reinterpret_cast<uint8_t*>(buffers->marks);
  auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pixels));
  const long stride = GetPixRowBytes(pixels);

  if (width > 0 && viewport->top > 0) {
    GetLine(image, offset, viewport->top - 1, count, previous);
    Brightness8(previous, width, planes, sampleBytes, buffers->marks, upBrightness);
  }
  for (int32_t y = viewport->top; width > 0 && y < viewport->top + height; y++) {
    GetLine(image, offset, y, count, current);
    Brightness8(current, width, planes, sampleBytes, buffers->marks, brightness);
    if (y > 0) MarkRowFast8(upBrightness, brightness, width, 1, kernelLevels, marks);
    uint8_t* p = base + (y - viewport->top) * stride;
    for (int32_t x = 0; x < width; x++, p += 4) {
      p[0] = 0xFF;
      _PreviewColour(brightness[x], y > 0 && marks[x] == 0, &p[1], &p[2], &p[3]);
    }
    std::swap(previous, current);
    std::swap(upBrightness, brightness);
  }

  SetGWorld(savedPort, savedDevice);
  UnlockPixels(pixels);
}

void ProxyDraw(DialogPtr dialog, int16_t item) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortDialogPort(dialog);
  PenState pen;
  GetPenState(&pen);
  Rect r;
  GetDRect(dialog, item, &r);
  if (gProxyPtr) {
    Rect source = r;
    OffsetRect(&source, int16_t(-r.left), int16_t(-r.top));
    RGBForeColor(&kDialogBlack);
    RGBBackColor(&kDialogWhite);
    CopyBits(GetPortBitMapForCopyBits(gProxyPtr), GetPortBitMapForCopyBits(GetDialogPort(dialog)), &source, &r,
             srcCopy, nullptr);
  } else {
    DrawNoPreview(r);
  }
  SetPenState(&pen);
  SetPort(saved);
}

void SetupProxyDraw(DialogPtr dialog, int16_t item, GWorldPtr world) {
  DialogItemType type;
  Handle handle;
  Rect box;
  GetDialogItem(dialog, item, &type, &handle, &box);
  gProxyPtr = world;
  SetDialogItem(dialog, item, type, reinterpret_cast<Handle>(NewUserItemUPP(ProxyDraw)), &box);
}
