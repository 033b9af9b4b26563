// The document's sample buffer: what a vector of bytes would do, for small
// blocks from the heap and large ones from fresh mappings alike.
#include "host/DocumentBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One small size and sizes around and well above the mapping threshold.
const size_t kSizes[] = {7, (size_t(1) << 20) - 1, (size_t(1) << 20) + 4095, (size_t(5) << 20) + 3};

bool AllZero(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

void Fill(HostSamples* s, uint8_t seed) {
  for (size_t i = 0; i < s->size(); i++) (*s)[i] = uint8_t(i * 31 + seed);
}

}  // namespace

TEST(DocumentBuffer, GrowsWithZerosAndKeepsWhatItHeld) {
  for (size_t size : kSizes) {
    SCOPED_TRACE(size);
    HostSamples s;
    s.resize(size);
    ASSERT_EQ(s.size(), size);
    EXPECT_TRUE(AllZero(s.begin(), s.end()));
    Fill(&s, 5);
    const std::vector<uint8_t> held = s;

    // Cut short and grown again: the bytes cut off come back as zero.
    s.resize(size / 2);
    s.resize(size * 3);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + size / 2, held.begin()));
    EXPECT_TRUE(AllZero(s.begin() + size / 2, s.end()));

    s.assign(size, 0);
    EXPECT_EQ(s.size(), size);
    EXPECT_TRUE(AllZero(s.begin(), s.end()));
    s.assign(size, 0xA5);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](uint8_t b) { return b == 0xA5; }));
  }
}

TEST(DocumentBuffer, ReservedRoomTakesRowsWithoutMovingThem) {
  const size_t row = 24000, rows = 300;
  HostSamples s;
  s.reserve(row * rows);
  const uint8_t* start = s.data();
  for (size_t y = 0; y < rows; y++) {
    s.resize(s.size() + row);
    std::fill(s.end() - row, s.end(), uint8_t(y));
  }
  EXPECT_EQ(s.data(), start);
  for (size_t y = 0; y < rows; y++) ASSERT_EQ(s[y * row + row - 1], uint8_t(y)) << y;
}

TEST(DocumentBuffer, CopiesAreIndependentAndCompareWithVectors) {
  for (size_t size : kSizes) {
    SCOPED_TRACE(size);
    HostSamples a(size, 0);
    Fill(&a, 9);
    HostSamples b = a;
    EXPECT_EQ(a, b);
    b[size - 1] ^= 1;
    EXPECT_NE(a, b);

    const std::vector<uint8_t> v = a;
    EXPECT_EQ(a, v);
    EXPECT_EQ(v, a);
    HostSamples fromVector = v;
    EXPECT_EQ(fromVector, a);

    HostSamples moved = std::move(b);
    EXPECT_TRUE(b.empty());
    moved.swap(a);
    EXPECT_EQ(moved, v);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a, std::vector<uint8_t>{});
  }
  // Assigning a buffer its own bytes keeps them.
  HostSamples self = {1, 2, 3, 4};
  self.assign(self.begin() + 1, self.end());
  EXPECT_EQ(self, (std::vector<uint8_t>{2, 3, 4}));
}
