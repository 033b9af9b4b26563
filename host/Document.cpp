// The host's document: its sample layout and its allocation.
#include <cstdint>
#include <new>

#include "host/Host.h"

// Works out a document's sample layout and gives it its shape, with or without memory for the
// samples. Rows have no padding, so 100 pixels of three 16-bit planes take 600 bytes.
// HostInitDocument shapes first, because the row size is computed from the fields just set. The
// byte limit is shared by all documents and checked only at shaping.
int32_t HostBytesPerSample(const HostDocument* doc) { return doc->depth / 8; }

int16_t HostColorPlanes(const HostDocument* doc) {
  switch (doc->imageMode) {
    case plugInModeGrayScale:
    case plugInModeGray16:
    case plugInModeGray32:
      return 1;
    case plugInModeRGBColor:
    case plugInModeRGB48:
    case plugInModeRGB96:
    case plugInModeLabColor:
    case plugInModeLab48:
      return 3;
    case plugInModeCMYKColor:
    case plugInModeCMYK64:
      return 4;
    case plugInModeMultichannel:
    case plugInModeDeepMultichannel:
      return doc->planes;
    default:
      return 0;
  }
}

size_t HostRowBytes(const HostDocument* doc) {
  return size_t(doc->width) * size_t(doc->planes) * size_t(HostBytesPerSample(doc));
}

namespace {

uint64_t gDocumentLimit = UINT64_MAX;

}  // namespace

void HostSetDocumentLimit(uint64_t bytes) { gDocumentLimit = bytes; }

// All checks come before the first write, so a refused document stays as it was. On success its
// file path and metadata are kept.
bool HostShapeDocument(HostDocument* doc, int32_t width, int32_t height, int16_t planes, int16_t imageMode,
                       int32_t depth) {
  if (width < 1 || height < 1 || width > kHostMaxDimension || height > kHostMaxDimension) return false;
  if (planes < 1 || (depth != 8 && depth != 16 && depth != 32)) return false;
  // Cannot overflow: three factors of at most 32767 and one of at most 4 stay below 2^47.
  if (uint64_t(width) * uint64_t(height) * uint64_t(planes) * uint64_t(depth / 8) > gDocumentLimit) return false;
  doc->width = width;
  doc->height = height;
  doc->planes = planes;
  doc->imageMode = imageMode;
  doc->depth = depth;
  doc->samples.clear();
  doc->selection.clear();
  doc->extraKinds.clear();
  doc->fileSampleBits.clear();
  doc->fileTraits = HostFileTraits{};
  return true;
}

bool HostInitDocument(HostDocument* doc, int32_t width, int32_t height, int16_t planes, int16_t imageMode,
                      int32_t depth) {
  if (!HostShapeDocument(doc, width, height, planes, imageMode, depth)) return false;
  try {
    doc->samples.assign(HostRowBytes(doc) * size_t(height), 0);
    // The reader fills every row next.
    doc->samples.FaultInAhead();
  } catch (const std::bad_alloc&) {
    // The shape is already set here, so a failed document keeps its new size but has no samples.
    doc->samples.clear();
    return false;
  }
  return true;
}
