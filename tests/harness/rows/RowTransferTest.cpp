// The per-mode row work of the run driver: plane grouping, extra planes,
// transparency, 32-bit scaling and the choice of the selection.
#include "harness/rows/RowTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "harness/color/ColorConversion.h"
#include "toolbox/core/Memory.h"

namespace {

// A run's globals and host record for rows of one mode, with the images made
// as the first acquired row makes them.
struct RowRig {
  // g points at fr, and fr at the storage of the vectors below. A copied rig would still point
  // into the first one, and a vector that grew would leave fr with a stale pointer.
  FilterRecord fr = {};
  RunGlobals g = {};
  RunDims dims = {};
  PlaneGrouping grouping = {};
  // One host row of interleaved samples each for in and out, and one mask byte per pixel; the same
  // buffers serve each row in turn.
  std::vector<uint8_t> in, out, mask;

  RowRig(int16_t mode, int16_t planes, int32_t depth, int32_t width, int32_t height, bool haveMask = false) {
    fr.imageMode = mode;
    fr.planes = planes;
    fr.depth = depth;
    // Rect runs top, left, bottom, right, so the height comes before the width.
    fr.filterRect = Rect{0, 0, int16_t(height), int16_t(width)};
    fr.haveMask = haveMask;
    g.filterRecord = &fr;
    g.bitsPerSample = int16_t(depth);
    g.maskAnd = 0xFF;
    g.maskWanted = haveMask;
    int32_t bps = depth / 8;
    dims = RunDims{width, height, planes, bps, 0};
    grouping = _GetPlaneGrouping(mode, planes);
    // Room for one byte per pixel plus a full host row: three grey pixels with alpha at 8 bits
    // take 3 + 3 * 2 * 1 = 9 bytes.
    g.rowBuffer = NewPtr(Size(width) + Size(width) * planes * bps);
    in.resize(size_t(width) * planes * bps);
    out.resize(size_t(width) * planes * bps);
    mask.resize(size_t(width));
    fr.inData = in.data();
    fr.outData = out.data();
    fr.maskData = mask.data();
    // A fatal ASSERT returns from its function with a void return, which a constructor does not
    // allow.
    EXPECT_EQ(_MakeRunImages(&g, &dims, &grouping), 0);
  }
  // The images go when the test ends. An ImageInfo that a test allocates is not the rig's, so the
  // test disposes of it.
  ~RowRig() {
    _ReleaseRunImages(&g);
    DisposePtr(g.rowBuffer);
  }
  // Fills the host's row buffer in place: the record points at it.
  void SetIn(const std::vector<uint8_t>& bytes) {
    // A wrong size ends this function but not the calling test, which goes on with the old bytes.
    ASSERT_EQ(bytes.size(), in.size());
    std::copy(bytes.begin(), bytes.end(), in.begin());
  }
  // The input holds a single row, so storing rows 0 and 1 without a refill puts the same samples
  // into both.
  void Store(int32_t row) {
    dims.row = row;
    _StoreRow(&g, &dims, &grouping);
  }
  // Fills out from the stored images, so the row must have been stored first.
  void Deliver(int32_t row) {
    dims.row = row;
    _DeliverRow(&g, &dims, &grouping);
  }
};

// Keeps the machine's byte order, the one in which the 16-bit rows are read.
template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// The stored count differs from the colour count for CMYK, whose four inks are kept as three
// samples. Multichannel counts all its planes as colour, so five planes leave none extra.
TEST(PlaneGrouping, FollowsTheModeTable) {
  struct Case {
    int16_t mode, planes;
    bool defined;
    int16_t colour, extra, stored;
  } cases[] = {
      {plugInModeGrayScale, 1, true, 1, 0, 1}, {plugInModeGray16, 2, true, 1, 1, 1},
      {plugInModeRGBColor, 4, true, 3, 1, 3},  {plugInModeCMYKColor, 5, true, 4, 1, 3},
      {plugInModeLab48, 3, true, 3, 0, 3},     {plugInModeMultichannel, 5, true, 5, 0, 5},
      {plugInModeBitmap, 1, false, 0, 0, 0},   {plugInModeIndexedColor, 1, false, 0, 0, 0},
      {plugInModeDuotone16, 1, false, 0, 0, 0}, {18, 3, false, 0, 0, 0},
      {plugInModeRGBColor, 2, false, 0, 0, 0},  // too few planes for RGB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " planes " << c.planes);
    PlaneGrouping g = _GetPlaneGrouping(c.mode, c.planes);
    EXPECT_EQ(bool(g.defined), c.defined);
    // For an undefined grouping the caller has just the flag to go by, so the counts are left
    // unchecked.
    if (!c.defined) continue;
    EXPECT_EQ(g.colorPlanes, c.colour);
    EXPECT_EQ(g.extraPlanes, c.extra);
    EXPECT_EQ(g.storedPlanes, c.stored);
  }
}

TEST(ImageModes, TransparentGreyPixelIsStoredWhiteAndItsAlphaComesBack) {
  RowRig rig(plugInModeGrayScale, 2, 8, 3, 1);
  rig.SetIn({10, 255, 20, 0, 30, 128});  // (grey, alpha) pairs; the middle one is transparent
  rig.Store(0);
  EXPECT_TRUE(rig.g.transparentSeen);
  uint8_t stored[3], alpha[3];
  GetLine(rig.g.image, 0, 0, 3, stored);
  GetLine(rig.g.alphaImage, 0, 0, 3, alpha);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + 3), (std::vector<uint8_t>{10, 255, 30}));
  EXPECT_EQ(std::vector<uint8_t>(alpha, alpha + 3), (std::vector<uint8_t>{255, 0, 128}));
  // The grey 20 under alpha 0 is gone for good: the pixel returns as 255 with alpha 0. At alpha
  // 128 the grey 30 is untouched.
  rig.Deliver(0);
  EXPECT_EQ(rig.out, (std::vector<uint8_t>{10, 255, 255, 0, 30, 128}));
}

TEST(ImageModes, RgbWithoutExtraPlanesOrSelectionMakesOnlyTheBackingStore) {
  RowRig rig(plugInModeRGBColor, 3, 8, 2, 1);
  EXPECT_NE(rig.g.image, nullptr);
  EXPECT_EQ(rig.g.alphaImage, nullptr);
  EXPECT_EQ(rig.g.selectionImage, nullptr);
}

// Full alpha is 32768 at this depth. Neither alpha here is 0, so no pixel turns white and the
// samples must return exactly.
TEST(ImageModes, SixteenBitRgbaRowComesBackAsDelivered) {
  RowRig rig(plugInModeRGB48, 4, 16, 2, 1);
  rig.SetIn(Bytes<uint16_t>({1, 2, 3, 32768, 32768, 0, 7, 16384}));
  // Copied before the store, so a store that altered the host's buffer would be noticed.
  std::vector<uint8_t> delivered = rig.in;
  rig.Store(0);
  rig.Deliver(0);
  EXPECT_EQ(rig.out, delivered);
}

// Samples are multiplied by 255 on the way in, 0.25 becoming 63.75, and brought back to the 0 to 1
// scale on delivery. That can cost the last bits of a value such as 0.1, hence the tolerance.
TEST(ImageModes, FloatRgbaIsStoredOnThe255ScaleAndComesBackWithinRounding) {
  RowRig rig(plugInModeRGB96, 4, 32, 2, 1);
  const float values[] = {0.25f, 0.5f, 1.0f, 0.75f, 0.1f, 0.2f, 0.3f, 1.0f};
  std::memcpy(rig.in.data(), values, sizeof values);
  rig.Store(0);
  float stored[6];
  // The length is in bytes: two pixels of three floats make 24.
  GetLine(rig.g.image, 0, 0, sizeof stored, stored);
  EXPECT_FLOAT_EQ(stored[0], 63.75f);
  EXPECT_FLOAT_EQ(stored[2], 255.0f);
  rig.Deliver(0);
  float back[8];
  std::memcpy(back, rig.out.data(), sizeof back);
  for (int i = 0; i < 8; i++) EXPECT_NEAR(back[i], values[i], 1e-6) << "sample " << i;
}

// With no plane split off as extra there is no alpha image, so the fifth sample has to come back
// from the main image.
TEST(ImageModes, MultichannelStoresEveryPlane) {
  RowRig rig(plugInModeMultichannel, 5, 8, 1, 1);
  rig.SetIn({1, 2, 3, 4, 5});
  rig.Store(0);
  EXPECT_EQ(rig.g.alphaImage, nullptr);
  rig.Deliver(0);
  EXPECT_EQ(rig.out, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

// The expected row is made from the stored samples with the converter itself, not from the input,
// because a trip through three samples need not give the same inks back.
TEST(ImageModes, CmykRowIsStoredAsThreeSamplesAndReturnsFour) {
  RowRig rig(plugInModeCMYKColor, 4, 8, 2, 1);
  rig.SetIn({255, 255, 255, 255, 0, 0, 0, 0});  // no ink, full ink
  rig.Store(0);
  ImageDims dims;
  GetImageData(rig.g.image, &dims);
  EXPECT_EQ(dims.bytesPerPixel, 3);
  uint8_t stored[8] = {};
  GetLine(rig.g.image, 0, 0, 6, stored);
  // Eight bytes although six are stored: the conversion works in place and grows two pixels from
  // three bytes to four.
  std::vector<uint8_t> expected(stored, stored + 8);
  _ConvertRGB24toCMYK8(expected.data(), 2);
  rig.Deliver(0);
  EXPECT_EQ(rig.out, expected);
}

// A byte of 200 still counts as full, while 127 does not. Until such a byte is stored, the
// selection stays in the globals and the filter is told of none.
TEST(ImageModes, SelectionOfOnlyFullBytesIsKeptButNotHandedOver) {
  RowRig rig(plugInModeGrayScale, 1, 8, 2, 2, true);
  ASSERT_NE(rig.g.selectionImage, nullptr);
  // As many bytes as before, so the vector keeps its storage and fr.maskData stays valid.
  rig.mask = {255, 200};
  rig.Store(0);
  rig.Store(1);
  ImageInfo* info = reinterpret_cast<ImageInfo*>(NewPtrClear(sizeof(ImageInfo)));
  _ChooseSelection(&rig.g, info);
  EXPECT_EQ(info->selectionImage, nullptr);
  EXPECT_FALSE(info->maskInUse);

  rig.mask = {255, 127};
  rig.Store(1);
  _ChooseSelection(&rig.g, info);
  EXPECT_EQ(info->selectionImage, rig.g.selectionImage);
  EXPECT_TRUE(info->maskInUse);
  DisposePtr(reinterpret_cast<Ptr>(info));
}

// With no mask from the host, the selection is worked out from the alpha plane in a separate image
// of one byte per pixel: 32768 gives 255, and 16384, half of it, gives 127 from 127.5.
TEST(ImageModes, SixteenBitTransparencyGivesADerivedSelection) {
  RowRig rig(plugInModeGray16, 2, 16, 3, 1);
  rig.SetIn(Bytes<uint16_t>({100, 32768, 200, 16384, 300, 0}));
  rig.Store(0);
  ImageInfo* info = reinterpret_cast<ImageInfo*>(NewPtrClear(sizeof(ImageInfo)));
  _ChooseSelection(&rig.g, info);
  ASSERT_NE(info->selectionImage, nullptr);
  EXPECT_NE(info->selectionImage, rig.g.alphaImage);
  uint8_t selection[3];
  GetLine(info->selectionImage, 0, 0, 3, selection);
  EXPECT_EQ(selection[0], 255);
  EXPECT_EQ(selection[1], 127);
  EXPECT_EQ(selection[2], 0);
  DisposePtr(reinterpret_cast<Ptr>(info));
}

// A transparency beyond what a selection byte holds selects fully, one below
// 0 or not a number not at all; none is turned into an integer it does not
// fit (the sanitizer tree catches that).
TEST(ImageModes, ThirtyTwoBitTransparencyOfAnyValueGivesASelectionByte) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float alphas[] = {0.0f, 0.5f, 1.0f, nan, inf, -inf, 1e30f, -1e30f, 1.0001f};
  const uint8_t expected[] = {0, 127, 255, 0, 255, 0, 255, 0, 255};
  constexpr int32_t kWidth = int32_t(sizeof alphas / sizeof alphas[0]);
  RowRig rig(plugInModeGray32, 2, 32, kWidth, 1);
  std::vector<float> row;
  // Grey and alpha alternate, making nine pixels of two floats, or 72 bytes, which is the size
  // SetIn insists on.
  for (float alpha : alphas) {
    row.push_back(0.25f);
    row.push_back(alpha);
  }
  std::vector<uint8_t> bytes(row.size() * 4);
  std::memcpy(bytes.data(), row.data(), bytes.size());
  rig.SetIn(bytes);
  rig.Store(0);
  ImageInfo* info = reinterpret_cast<ImageInfo*>(NewPtrClear(sizeof(ImageInfo)));
  _ChooseSelection(&rig.g, info);
  ASSERT_NE(info->selectionImage, nullptr);
  uint8_t selection[kWidth];
  GetLine(info->selectionImage, 0, 0, kWidth, selection);
  for (int32_t x = 0; x < kWidth; x++) EXPECT_EQ(selection[x], expected[x]) << "alpha " << alphas[x];
  DisposePtr(reinterpret_cast<Ptr>(info));
}

// 65535 is almost twice the full 32768, so scaling alone gives about 510, whose low byte is 254.
// The value has to be limited to 255 before it becomes a byte.
TEST(ImageModes, SixteenBitTransparencyAboveFullSelectsFully) {
  RowRig rig(plugInModeGray16, 2, 16, 2, 1);
  rig.SetIn(Bytes<uint16_t>({100, 65535, 200, 0}));
  rig.Store(0);
  ImageInfo* info = reinterpret_cast<ImageInfo*>(NewPtrClear(sizeof(ImageInfo)));
  _ChooseSelection(&rig.g, info);
  ASSERT_NE(info->selectionImage, nullptr);
  uint8_t selection[2];
  GetLine(info->selectionImage, 0, 0, 2, selection);
  EXPECT_EQ(selection[0], 255) << "not 254, as a byte wrapped from 510";
  DisposePtr(reinterpret_cast<Ptr>(info));
}

}  // namespace
