// The contour rule as plain loops over the host's document: one pixel at a
// time, each level tested on its own, no shortcuts.
#include "tests/support/ExpectedMarking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace testsupport {

namespace {

int32_t SampleAt(const HostDocument& doc, int32_t x, int32_t y, int32_t plane) {
  // Samples lie row by row with the planes of a pixel side by side, and index counts samples, not
  // bytes. In an RGB document 10 wide, plane 1 of (2, 1) is sample (10 + 2) * 3 + 1 = 37, which at
  // 16 bits starts at byte 74.
  size_t index = (size_t(y) * size_t(doc.width) + size_t(x)) * size_t(doc.planes) + size_t(plane);
  if (doc.depth == 8) return doc.samples[index];
  uint16_t v;
  // Copying the two bytes avoids reading a uint16_t through a byte pointer; the value is in the
  // machine's own byte order.
  std::memcpy(&v, &doc.samples[index * 2], 2);
  return v;
}

void SetSample(HostDocument* doc, int32_t x, int32_t y, int32_t plane, int32_t value) {
  size_t index = (size_t(y) * size_t(doc->width) + size_t(x)) * size_t(doc->planes) + size_t(plane);
  if (doc->depth == 8) {
    doc->samples[index] = uint8_t(value);
  } else {
    uint16_t v = uint16_t(value);
    std::memcpy(&doc->samples[index * 2], &v, 2);
  }
}

int32_t Brightness(const HostDocument& doc, int32_t x, int32_t y) {
  if (doc.planes == 3) return (SampleAt(doc, x, y, 0) + SampleAt(doc, x, y, 1) + SampleAt(doc, x, y, 2)) / 3;
  return SampleAt(doc, x, y, 0);
}

}  // namespace

HostDocument ExpectedMarking(const HostDocument& source, const Levels& levels, const Rect* area) {
  // A failed expectation is recorded but does not stop the function.
  EXPECT_TRUE(source.planes == 1 || source.planes == 3) << "greyscale or RGB only";
  EXPECT_TRUE(source.depth == 8 || source.depth == 16) << "8 or 16 bits only";
  HostDocument marked = source;
  const int32_t top = area ? area->top : 0, left = area ? area->left : 0;
  // Bottom and right are exclusive, as the loops below stop before them.
  const int32_t bottom = area ? area->bottom : source.height, right = area ? area->right : source.width;
  const int32_t white = source.depth == 16 ? 32768 : 255;

  for (int32_t y = top; y < bottom; y++) {
    for (int32_t x = left; x < right; x++) {
      bool onContour = false;
      if (y > top && x > left) {
        // Brightness comes from source, not marked, so pixels already turned black or white cannot
        // affect later ones.
        const int32_t here = Brightness(source, x, y);
        const int32_t neighbours[3] = {Brightness(source, x - 1, y), Brightness(source, x, y - 1),
                                       Brightness(source, x - 1, y - 1)};
        for (int32_t level : levels) {
          const int32_t threshold = source.depth == 16 ? level * 128 : level;
          for (int32_t n : neighbours) {
            // A value equal to the threshold counts as the upper side. With level 100 at 8 bits,
            // 99 beside 100 is a contour, but 100 beside 180 is not.
            if ((here < threshold && n >= threshold) || (here >= threshold && n < threshold)) onContour = true;
          }
        }
      }
      for (int32_t p = 0; p < source.planes; p++) SetSample(&marked, x, y, p, onContour ? 0 : white);
    }
  }
  return marked;
}

std::string FirstDifference(const HostDocument& got, const HostDocument& expected) {
  // Equal shapes and sample counts come first because the loops use one set of coordinates to
  // index both documents.
  if (got.width != expected.width || got.height != expected.height || got.planes != expected.planes ||
      got.depth != expected.depth || got.samples.size() != expected.samples.size())
    return "the documents differ in size, planes or depth";
  for (int32_t y = 0; y < got.height; y++)
    for (int32_t x = 0; x < got.width; x++)
      for (int32_t p = 0; p < got.planes; p++) {
        int32_t g = SampleAt(got, x, y, p), e = SampleAt(expected, x, y, p);
        if (g != e) {
          std::ostringstream text;
          text << "first difference at (" << x << ", " << y << ") plane " << p << ": got " << g << ", expected " << e;
          return text.str();
        }
      }
  return "";
}

}  // namespace testsupport
