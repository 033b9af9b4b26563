// The histogram pass against a count made by hand: every pixel once, by the
// colour rule for three planes and the row's first samples otherwise, 8-bit
// and 16-bit, rows of odd lengths; and its cancel poll before each row.
#include <random>

#include "tests/contour/ContourRig.h"
#include "contour/dialog/ThresholdDialogPrivate.h"
#include "toolbox/core/Memory.h"

namespace {

template <typename Sample>
std::vector<int32_t> ByHand(const contourtest::Picture<Sample>& p) {
  std::vector<int32_t> counts(256, 0);
  for (int r = 0; r < p.rows; r++)
    for (int c = 0; c < p.cols; c++) {
      uint32_t v;
      if (p.planes == 3)
        v = (uint32_t(p.At(r, c, 0)) + p.At(r, c, 1) + p.At(r, c, 2)) / 3;
      else
        v = p.Row(r)[c];  // the row's first cols samples
      if (sizeof(Sample) == 2) v = std::min<uint32_t>(255, v / 128);
      counts[v]++;
    }
  return counts;
}

class HistogramTest : public contourtest::ContourRunTest {
 protected:
  template <typename Sample>
  void Check(const contourtest::Picture<Sample>& picture) {
    Load(picture);
    Ptr row = NewPtrClear((Size(picture.cols) + 2) * picture.planes * Size(sizeof(Sample)));
    HistogramCounts histogram;
    ASSERT_TRUE(_CountHistogram(image_, info_.get(), int32_t(sizeof(Sample)), row, &histogram));
    DisposePtr(row);
    std::vector<int32_t> expected = ByHand(picture);
    EXPECT_EQ(std::vector<int32_t>(histogram.counts, histogram.counts + 256), expected);
    EXPECT_EQ(histogram.maxCount, *std::max_element(expected.begin(), expected.end()));
    EXPECT_EQ(histogram.total, int32_t(picture.cols) * picture.rows);
  }
};

TEST_F(HistogramTest, CountsEveryPixelByTheRuleOfItsPlaneCount) {
  std::mt19937 random(11);
  struct Case {
    int16_t cols, rows, planes;
  };
  const Case cases[] = {{1, 1, 1}, {7, 5, 1}, {33, 9, 1}, {8, 8, 3}, {17, 3, 3}, {5, 4, 2}, {9, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << "x" << c.planes);
    Check(contourtest::RandomPicture<uint8_t>(random, c.cols, c.rows, c.planes, 0, 255));
    Check(contourtest::RandomPicture<uint16_t>(random, c.cols, c.rows, c.planes, 0, 32768));
    // Runs of one value, and the extremes.
    Check(contourtest::Picture8(c.cols, c.rows, c.planes, 255));
    Check(contourtest::Picture16(c.cols, c.rows, c.planes, 32768));
  }
}

TEST_F(HistogramTest, TheCancelPollComesBeforeEachRowAndStopsThePass) {
  Load(contourtest::Picture8(4, 6, 1, 9));
  Ptr row = NewPtrClear(6);
  HistogramCounts histogram;
  ASSERT_TRUE(_CountHistogram(image_, info_.get(), 1, row, &histogram));
  EXPECT_EQ(contourtest::Log().abortCalls, 6);
  contourtest::Log() = contourtest::HostLog{};
  contourtest::Log().cancelFromCall = 4;
  EXPECT_FALSE(_CountHistogram(image_, info_.get(), 1, row, &histogram));
  EXPECT_EQ(contourtest::Log().abortCalls, 4);
  DisposePtr(row);
}

}  // namespace
