// The preview against the marking on photographs, 8-bit and 16-bit, grey and
// RGB: the preview's tinted pixels are the pixels the marking turns black,
// apart from its leftmost column, at the opening and after scrolling right
// and down. The photographs are tiled, mirrored, to be larger than the
// preview.
#include <string>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/contour/dialog/DialogRig.h"

namespace {

template <typename Sample>
contourtest::Picture<Sample> TiledPhoto(const std::string& name, int tiles) {
  HostDocument doc;
  std::string error;
  const std::string path = std::string(TESSIVAR_SOURCE_DIR) + "/tests/data/photos/" + name;
  EXPECT_TRUE(ReadImageFile(path, &doc, &error)) << error;
  EXPECT_EQ(size_t(HostBytesPerSample(&doc)), sizeof(Sample));
  const int w = doc.width, h = doc.height, planes = doc.planes;
  contourtest::Picture<Sample> picture(int16_t(w * tiles), int16_t(h * tiles), int16_t(planes), 0);
  const auto* samples = reinterpret_cast<const Sample*>(doc.samples.data());
  for (int r = 0; r < picture.rows; r++)
    for (int c = 0; c < picture.cols; c++) {
      const int tileR = r / h, tileC = c / w;
      const int sr = tileR % 2 ? h - 1 - r % h : r % h, sc = tileC % 2 ? w - 1 - c % w : c % w;
      for (int p = 0; p < planes; p++) picture.At(r, c, p) = samples[(size_t(sr) * w + sc) * planes + p];
    }
  return picture;
}

class DialogPreviewPhotosTest : public dialogtest::DialogRunTest {
 protected:
  // Every pixel of the preview for the viewport at (left, top) of the image.
  template <typename Sample>
  void ExpectPreviewMatchesMarking(const testsupport::Picture& shot, const contourtest::Picture<Sample>& marked,
                                   int left, int top) {
    const int width = std::min<int>(preview_.right - preview_.left, marked.cols - left);
    const int height = std::min<int>(preview_.bottom - preview_.top, marked.rows - top);
    int mismatches = 0, tinted = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const bool black = marked.At(top + y, left + x) == 0;
        const bool shown = Tinted(PreviewAt(shot, preview_, x, y));
        tinted += shown;
        const bool expected = x > 0 && black;
        if (shown != expected && mismatches++ < 5)
          ADD_FAILURE() << "preview " << x << "," << y << " (image " << left + x << "," << top + y << ") shows "
                        << (shown ? "a contour" : "no contour");
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(tinted, 100) << "the photograph has contours in view";
  }

  template <typename Sample>
  void Check(const std::string& photo) {
    SCOPED_TRACE(photo);
    const contourtest::Picture<Sample> picture = TiledPhoto<Sample>(photo, 3);
    const int width = preview_.right - preview_.left, height = preview_.bottom - preview_.top;
    ASSERT_GT(picture.cols, width);
    ASSERT_GT(picture.rows, height);
    SetLevels(60, 110, 160, 210);
    // A click in each bar's track pages by half the preview, stopping one
    // short of the range.
    Script("snapshot $DIR/open.png\nclick-item 21\nclick-item 20\nsnapshot $DIR/scrolled.png\nkey return\n");
    const contourtest::Picture<Sample> marked = Mark(picture, 0);
    ASSERT_EQ(result_, 0);
    const int left = std::min(picture.cols - width - 1, width / 2);
    const int top = std::min(picture.rows - height - 1, height / 2);
    ExpectPreviewMatchesMarking(Snapshot("open.png"), marked, 0, 0);
    ExpectPreviewMatchesMarking(Snapshot("scrolled.png"), marked, left, top);
  }
};

TEST_F(DialogPreviewPhotosTest, EightBitGrey) { Check<uint8_t>("camera.pgm"); }
TEST_F(DialogPreviewPhotosTest, EightBitRGB) { Check<uint8_t>("astronaut.ppm"); }
TEST_F(DialogPreviewPhotosTest, SixteenBitGrey) { Check<uint16_t>("camera-16.pgm"); }
TEST_F(DialogPreviewPhotosTest, SixteenBitRGB) { Check<uint16_t>("astronaut-16.ppm"); }

}  // namespace
