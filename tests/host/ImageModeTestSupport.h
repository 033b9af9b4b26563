// Documents of every mode built in the tests, their samples by pixel and
// plane, and image files written and read back through the host's codecs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"

namespace modetest {

inline size_t SampleIndex(const HostDocument& doc, int32_t x, int32_t y, int32_t plane) {
  return (size_t(y) * size_t(doc.width) + size_t(x)) * size_t(doc.planes) + size_t(plane);
}

// 8- and 16-bit samples as integers; 32-bit ones are read with FloatAt.
inline uint32_t SampleAt(const HostDocument& doc, int32_t x, int32_t y, int32_t plane) {
  size_t i = SampleIndex(doc, x, y, plane);
  if (doc.depth == 8) return doc.samples[i];
  uint16_t v;
  std::memcpy(&v, &doc.samples[i * 2], 2);
  return v;
}

inline float FloatAt(const HostDocument& doc, int32_t x, int32_t y, int32_t plane) {
  float v;
  std::memcpy(&v, &doc.samples[SampleIndex(doc, x, y, plane) * 4], 4);
  return v;
}

inline void SetSample(HostDocument* doc, int32_t x, int32_t y, int32_t plane, uint32_t value) {
  size_t i = SampleIndex(*doc, x, y, plane);
  if (doc->depth == 8) {
    doc->samples[i] = uint8_t(value);
  } else {
    uint16_t v = uint16_t(value);
    std::memcpy(&doc->samples[i * 2], &v, 2);
  }
}

inline void SetFloat(HostDocument* doc, int32_t x, int32_t y, int32_t plane, float value) {
  std::memcpy(&doc->samples[SampleIndex(*doc, x, y, plane) * 4], &value, 4);
}

// The full value of a sample: 255, 32768 or 1.0.
inline uint32_t FullSample(int32_t depth) { return depth == 16 ? 32768 : 255; }

// A document whose samples change in blocks of blockSize pixels, each block
// its own pseudo-random value in every plane, within the host's range: flat
// areas with edges between them, so the filter has contours to mark.
inline HostDocument MakeBlocks(int32_t width, int32_t height, int16_t planes, int16_t mode, int32_t depth,
                               uint32_t seed, int32_t blockSize = 3) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, planes, mode, depth));
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++)
      for (int32_t p = 0; p < planes; p++) {
        uint32_t h = (uint32_t(x / blockSize) * 73856093u) ^ (uint32_t(y / blockSize) * 19349663u) ^
                     (uint32_t(p + 1) * 83492791u) ^ seed;
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        h ^= h >> 15;
        if (depth == 32) SetFloat(&doc, x, y, p, float(h % 10001) / 10000.0f);
        else SetSample(&doc, x, y, p, h % (FullSample(depth) + 1));
      }
  return doc;
}

inline void WriteOrFail(const std::string& path, const HostDocument& doc) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, doc, &error)) << error;
}

inline HostDocument ReadOrFail(const std::string& path, std::vector<std::string>* notes = nullptr) {
  HostDocument doc;
  std::string error;
  std::vector<std::string> ignored;
  EXPECT_TRUE(ReadImageFile(path, &doc, &error, notes ? notes : &ignored)) << error;
  return doc;
}

// Same size, mode, depth and planes.
inline void ExpectSameShape(const HostDocument& got, const HostDocument& expected) {
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_EQ(got.planes, expected.planes);
  EXPECT_EQ(got.imageMode, expected.imageMode);
  EXPECT_EQ(got.depth, expected.depth);
}

// How many samples differ by more than tolerance; a float document compares
// its samples as floats, with tolerance scaled to the 0..1 range.
inline size_t CountDifferences(const HostDocument& a, const HostDocument& b, double tolerance = 0) {
  if (a.samples.size() != b.samples.size() || a.planes != b.planes || a.depth != b.depth) return SIZE_MAX;
  size_t differences = 0;
  for (int32_t y = 0; y < a.height; y++)
    for (int32_t x = 0; x < a.width; x++)
      for (int32_t p = 0; p < a.planes; p++) {
        double d = a.depth == 32 ? double(FloatAt(a, x, y, p)) - double(FloatAt(b, x, y, p))
                                 : double(SampleAt(a, x, y, p)) - double(SampleAt(b, x, y, p));
        if ((d < 0 ? -d : d) > tolerance) differences++;
      }
  return differences;
}

// How many samples differ by more than tolerance inside the square blocks of
// blockSize pixels, leaving out margin pixels at each block's edges: what a
// lossy codec keeps of a document made by MakeBlocks.
inline size_t InteriorDifferences(const HostDocument& a, const HostDocument& b, int32_t blockSize, int32_t margin,
                                  int32_t tolerance) {
  if (a.samples.size() != b.samples.size() || a.planes != b.planes || a.depth != b.depth) return SIZE_MAX;
  size_t differences = 0;
  for (int32_t y = 0; y < a.height; y++)
    for (int32_t x = 0; x < a.width; x++) {
      if (x % blockSize < margin || x % blockSize >= blockSize - margin || y % blockSize < margin ||
          y % blockSize >= blockSize - margin)
        continue;
      for (int32_t p = 0; p < a.planes; p++) {
        int32_t d = int32_t(SampleAt(a, x, y, p)) - int32_t(SampleAt(b, x, y, p));
        differences += d < -tolerance || d > tolerance;
      }
    }
  return differences;
}

// Lines of a program's stderr.
inline size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace modetest
