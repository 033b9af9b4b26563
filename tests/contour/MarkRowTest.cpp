// The fast row kernels against the plain per-pixel rule on random rows: both
// sample sizes, several plane counts, widths around the kernel's block size,
// and levels inside, at the edges of and far outside the scale, equal levels.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "contour/Contour.h"
#include "contour/MarkRow.h"

namespace {

// Around the kernel's span of 64 pixels too: a row that ends part-way through
// a span, and one of a single span plus its column 0.
const int32_t kWidths[] = {1, 2, 3, 17, 63, 64, 65, 66, 127, 129, 511, 512, 513, 1022, 1023, 1024, 1025, 3001};
const int32_t kPlaneCounts[] = {1, 3, 2, 4};
// Written past the row's end to see that the kernel stays within the row.
const int kGuardSamples = 8;
const uint16_t kGuard = 0x5A5A;

// Samples drawn either anywhere in [0, highest] or close to one of the
// levels, so that many blocks straddle a level.
template <typename Sample>
std::vector<Sample> RandomRow(std::mt19937& random, size_t count, uint32_t highest, const int32_t* near,
                              int32_t scale) {
  std::vector<Sample> row(count);
  std::uniform_int_distribution<uint32_t> any(0, highest);
  std::uniform_int_distribution<int32_t> offset(-2 * scale, 2 * scale);
  std::uniform_int_distribution<int> pick(0, 5);
  for (Sample& s : row) {
    int choice = pick(random);
    if (choice < 4) {
      int64_t value = int64_t(near[choice]) * scale + offset(random);
      s = Sample(value < 0 ? 0 : value > int64_t(highest) ? highest : value);
    } else {
      s = Sample(any(random));
    }
  }
  return row;
}

template <typename Sample, typename Level>
void ExpectSameMarking(std::mt19937& random, int32_t cols, int32_t planes, const Level levels[4], uint32_t highest,
                       int32_t scale) {
  const size_t samples = size_t(cols) * planes;
  int32_t near[4];
  for (int i = 0; i < 4; i++) near[i] = int32_t(levels[i]);
  const std::vector<Sample> up = RandomRow<Sample>(random, samples, highest, near, scale);
  const std::vector<Sample> row = RandomRow<Sample>(random, samples, highest, near, scale);

  std::vector<Sample> plain(samples + kGuardSamples, Sample(kGuard));
  std::vector<Sample> fast(samples + kGuardSamples, Sample(kGuard));
  std::vector<Sample> upBrightness(static_cast<size_t>(cols)), brightness(static_cast<size_t>(cols));
  if constexpr (sizeof(Sample) == 1) {
    MarkRowPlain8(up.data(), row.data(), cols, planes, levels, plain.data());
    BrightnessRow8(up.data(), cols, planes, upBrightness.data());
    BrightnessRow8(row.data(), cols, planes, brightness.data());
    MarkRowFast8(upBrightness.data(), brightness.data(), cols, planes, levels, fast.data());
  } else {
    MarkRowPlain16(up.data(), row.data(), cols, planes, levels, plain.data());
    BrightnessRow16(up.data(), cols, planes, upBrightness.data());
    BrightnessRow16(row.data(), cols, planes, brightness.data());
    MarkRowFast16(upBrightness.data(), brightness.data(), cols, planes, levels, fast.data());
  }
  for (size_t i = 0; i < fast.size(); i++) {
    ASSERT_EQ(fast[i], plain[i]) << "sample " << i << " of " << samples;
  }
}

TEST(MarkRowFast, MarksWhatThePlainRuleMarksOnRandomEightBitRows) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> anyLevel(-300, 300);
  const int16_t fixedLevels[][4] = {
      {0, 0, 0, 0},       {-1, 0, 255, 256},         {255, 255, 255, 255}, {1, 1, 1, 1},
      {128, 128, 64, 64}, {-32768, 32767, 100, 200}, {1, 85, 170, 255},    {254, 255, 2, 1},
  };
  for (int32_t planes : kPlaneCounts) {
    for (int32_t cols : kWidths) {
      for (const auto& levels : fixedLevels) {
        SCOPED_TRACE(testing::Message() << cols << " x " << planes << ", levels " << levels[0] << " " << levels[1]
                                        << " " << levels[2] << " " << levels[3]);
        ExpectSameMarking<uint8_t>(random, cols, planes, levels, 255, 1);
      }
      const int16_t randomLevels[4] = {int16_t(anyLevel(random)), int16_t(anyLevel(random)),
                                       int16_t(anyLevel(random)), int16_t(anyLevel(random))};
      SCOPED_TRACE(testing::Message() << cols << " x " << planes << ", random levels");
      ExpectSameMarking<uint8_t>(random, cols, planes, randomLevels, 255, 1);
    }
  }
}

TEST(MarkRowFast, MarksWhatThePlainRuleMarksOnRandomSixteenBitRows) {
  std::mt19937 random(32);
  std::uniform_int_distribution<int32_t> anyLevel(-600, 600);
  const int32_t fixedLevels[][4] = {
      {0, 0, 0, 0},         {1, 255, 256, 257},           {510, 511, 512, 513},
      {128, 128, 128, 128}, {INT32_MAX, INT32_MIN, 1, 2}, {1 << 24, -(1 << 25), 200, 100},
  };
  // Host samples stop at 32768; the kernel must agree on any 16-bit value.
  for (uint32_t highest : {32768u, 65535u}) {
    for (int32_t planes : kPlaneCounts) {
      for (int32_t cols : kWidths) {
        for (const auto& levels : fixedLevels) {
          SCOPED_TRACE(testing::Message()
                       << cols << " x " << planes << " up to " << highest << ", levels " << levels[0] << " "
                       << levels[1] << " " << levels[2] << " " << levels[3]);
          ExpectSameMarking<uint16_t>(random, cols, planes, levels, highest, 128);
        }
        const int32_t randomLevels[4] = {anyLevel(random), anyLevel(random), anyLevel(random), anyLevel(random)};
        SCOPED_TRACE(testing::Message() << cols << " x " << planes << ", random levels");
        ExpectSameMarking<uint16_t>(random, cols, planes, randomLevels, highest, 128);
      }
    }
  }
}

TEST(MarkRowFast, ColourBrightnessIsTheTruncatedMean) {
  const uint8_t row8[] = {255, 255, 254, 0, 1, 1, 2, 2, 2};
  uint8_t b8[3];
  BrightnessRow8(row8, 3, 3, b8);
  EXPECT_EQ(b8[0], 254);
  EXPECT_EQ(b8[1], 0);
  EXPECT_EQ(b8[2], 2);

  const uint16_t row16[] = {32768, 32768, 32768, 65535, 65535, 65534, 0, 0, 2};
  uint16_t b16[3];
  BrightnessRow16(row16, 3, 3, b16);
  EXPECT_EQ(b16[0], 32768);
  EXPECT_EQ(b16[1], 65534);
  EXPECT_EQ(b16[2], 0);
}

}  // namespace
