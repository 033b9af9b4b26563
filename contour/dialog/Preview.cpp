// The threshold dialog's preview: the marking rule run over the viewport
// only, one image pixel per screen pixel, into an off-screen world that the
// preview item's draw routine copies into the dialog in one block.
#include <algorithm>
#include <cstring>
#include <utility>

#include "contour/Contour.h"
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

// One row of the world: grey v, or on a contour red v / 2 + 120, green and
// blue v / 4. Written without branches, so that the compiler can judge many
// pixels a step; the world's bytes are alpha, red, green, blue, which a
// little-endian word holds from its low byte up.
// On x86-64 it is also built for AVX2, chosen when the module loads, as the
// engine's row kernels are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pixel words are built little-endian");
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void TintRow(const uint8_t* brightness, const uint8_t* marks, int32_t width, uint8_t* pixels) {
  for (int32_t x = 0; x < width; x++) {
    const uint32_t v = brightness[x];
    const uint32_t on = 0u - uint32_t(marks[x] == kContourBlack8);
    const uint32_t red = (((v >> 1) + 120) & on) | (v & ~on);
    const uint32_t greenBlue = ((v >> 2) & on) | (v & ~on);
    const uint32_t word = 0xFFu | red << 8 | greenBlue << 16 | greenBlue << 24;
    std::memcpy(pixels + 4 * x, &word, sizeof word);
  }
}

void DrawNoPreview(const Rect& r) {
  RGBForeColor(&kPreviewMidGrey);
  PaintRect(&r);
  RGBForeColor(&kDialogBlack);
  static const char kMessage[] = "No preview: memory is short";
  Str255 text;
  text[0] = uint8_t(sizeof kMessage - 1);
  std::memcpy(text + 1, kMessage, sizeof kMessage - 1);
  int16_t width = StringWidth(text);
  FontInfo fi;
  GetFontInfo(&fi);
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t((r.top + r.bottom + fi.ascent - fi.descent) / 2));
  DrawString(text);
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
    // Image row 0 has no row above it and is never tinted.
    if (y > 0)
      MarkRowFast8(upBrightness, brightness, width, 1, kernelLevels, marks);
    else
      std::memset(marks, kContourWhite8, size_t(width));
    TintRow(brightness, marks, width, base + (y - viewport->top) * stride);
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
