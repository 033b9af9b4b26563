// The flippers: a dialog template's rectangle, kind, reference value and
// item list ID are numbers that the plug-in changes before the dialog is
// made. Every other part of it is bytes.
#include "toolbox/core/ResourceFlippersPrivate.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr OSType kDialogTemplateType = FourCC('D', 'L', 'O', 'G');

struct Field {
  size_t offset;
  size_t width;
};
// Rectangle (four 16-bit numbers), kind, reference value, item list ID.
constexpr Field kDialogTemplateFields[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {14, 4}, {18, 2}};
// Up to the title's length byte; anything shorter is no template and stays
// as it is.
constexpr size_t kDialogTemplateFixedSize = 21;

void ToNative(uint8_t* p, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  if (width == 2) {
    uint16_t n = uint16_t(v);
    std::memcpy(p, &n, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

}  // namespace

namespace tb {

void FlipResourceToNative(OSType type, Ptr data, size_t size) {
  if (type != kDialogTemplateType || !data || size < kDialogTemplateFixedSize) return;
  for (const Field& f : kDialogTemplateFields) ToNative(reinterpret_cast<uint8_t*>(data) + f.offset, f.width);
}

}  // namespace tb
