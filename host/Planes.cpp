// What the host does around a run beyond the row exchange: an opaque
// transparency plane for documents whose extra planes hold no transparency,
// and the selection applied to the filter's result as a host applies it.
#include <cstring>

#include "host/HostPrivate.h"

namespace {

// Full opacity in each sample format.
constexpr uint8_t kOpaque8 = 255;
// Sixteen-bit samples are full at 32768, not 65535, so setting every bit would not give opacity
// here.
constexpr uint16_t kOpaque16 = 32768;
constexpr float kOpaque32 = 1.0f;
// Also the divisor of the blend: the weights m and 255 - m add up to it.
constexpr uint32_t kSelected = 255;

// Copies bytes because a sample inside a packed buffer need not be aligned. Any size other than 1
// or 2 is written as a four-byte float.
void SetOpaque(uint8_t* sample, int32_t bytesPerSample) {
  if (bytesPerSample == 1) *sample = kOpaque8;
  else if (bytesPerSample == 2) std::memcpy(sample, &kOpaque16, 2);
  else std::memcpy(sample, &kOpaque32, 4);
}

// Widened before multiplying, so the product is not limited to 32 bits.
size_t PixelCount(const HostDocument* doc) { return size_t(doc->width) * size_t(doc->height); }

}  // namespace

// True only when the first plane after the colour ones is a plain extra channel, which a filter
// could otherwise take for transparency. The empty check must come before extraKinds[0].
bool HostNeedsOpaquePlane(const HostDocument* doc) {
  int16_t colour = HostColorPlanes(doc);
  return colour > 0 && doc->planes > colour && !doc->extraKinds.empty() && doc->extraKinds[0] == kHostExtraChannel;
}

// With three colour planes and one extra at 8 bits, each pixel grows from 4 bytes to 5: the
// colours, 255, then the extra. The document itself is left unchanged.
void HostInsertOpaquePlane(const HostDocument* doc, HostSamples* withPlane) {
  const size_t bps = size_t(HostBytesPerSample(doc));
  const size_t colourBytes = size_t(HostColorPlanes(doc)) * bps;
  const size_t pixelBytes = size_t(doc->planes) * bps;
  withPlane->resize(PixelCount(doc) * (pixelBytes + bps));
  const uint8_t* from = doc->samples.data();
  uint8_t* to = withPlane->data();
  for (size_t i = 0; i < PixelCount(doc); i++) {
    std::memcpy(to, from, colourBytes);
    SetOpaque(to + colourBytes, int32_t(bps));
    std::memcpy(to + colourBytes + bps, from + colourBytes, pixelBytes - colourBytes);
    from += pixelBytes;
    to += pixelBytes + bps;
  }
}

// Undoes HostInsertOpaquePlane. The document still describes the layout without the added plane,
// so the source stride is one sample longer than pixelBytes. Whatever the filter wrote into the
// added plane is discarded.
void HostDropOpaquePlane(const HostDocument* doc, HostSamples* samples) {
  const size_t bps = size_t(HostBytesPerSample(doc));
  const size_t colourBytes = size_t(HostColorPlanes(doc)) * bps;
  const size_t pixelBytes = size_t(doc->planes) * bps;
  // Forwards is safe: every pixel moves towards the start, never past its own.
  uint8_t* base = samples->data();
  for (size_t i = 0; i < PixelCount(doc); i++) {
    const uint8_t* from = base + i * (pixelBytes + bps);
    uint8_t* to = base + i * pixelBytes;
    // Source and target can overlap: going from 5 bytes to 4, pixel 1 moves three bytes from
    // offset 5 to offset 4.
    std::memmove(to, from, colourBytes);
    std::memmove(to + colourBytes, from + colourBytes + bps, pixelBytes - colourBytes);
  }
  // Shrinks only after the loop, because the last pixels are read from beyond the new size.
  samples->resize(PixelCount(doc) * pixelBytes);
}

// Needs the result in the document's own plane layout, so HostTakeResult drops the opaque plane
// first, and swaps the samples only afterwards, while doc->samples still holds the original.
void HostBlendSelection(const HostDocument* doc, HostSamples* result) {
  if (doc->selection.empty()) return;
  const size_t planes = size_t(doc->planes);
  const int32_t bps = HostBytesPerSample(doc);
  const uint8_t* original = doc->samples.data();
  uint8_t* filtered = result->data();
  for (size_t pixel = 0; pixel < PixelCount(doc); pixel++) {
    const uint32_t m = doc->selection[pixel];
    if (m == kSelected) continue;
    for (size_t p = 0; p < planes; p++) {
      const size_t at = (pixel * planes + p) * size_t(bps);
      if (bps == 1) {
        // Adding half the divisor rounds to nearest: original 100, filtered 200 and m 128 give
        // 38427 / 255 = 150. With m 0 the original comes back exactly.
        filtered[at] = uint8_t((original[at] * (kSelected - m) + filtered[at] * m + kSelected / 2) / kSelected);
      } else if (bps == 2) {
        uint16_t o, f;
        std::memcpy(&o, original + at, 2);
        std::memcpy(&f, filtered + at, 2);
        // The sum fits 32 bits even for samples of 65535.
        f = uint16_t((uint32_t(o) * (kSelected - m) + uint32_t(f) * m + kSelected / 2) / kSelected);
        std::memcpy(filtered + at, &f, 2);
      } else {
        float o, f;
        std::memcpy(&o, original + at, 4);
        std::memcpy(&f, filtered + at, 4);
        // Neither rounded nor clamped, so float values outside 0 to 1 survive.
        f = float(o + (double(f) - o) * m / kSelected);
        std::memcpy(filtered + at, &f, 4);
      }
    }
  }
}
