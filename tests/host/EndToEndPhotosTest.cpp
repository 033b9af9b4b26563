// Real photographs marked end to end, through the host library in this process
// and through the command line as a user runs it, and compared pixel for pixel
// with the contour rule written out plainly in the tests.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/support/CliWorld.h"
#include "tests/support/ExpectedMarking.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/Scripting.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

using testsupport::ExpectedMarking;
using testsupport::FirstDifference;
using testsupport::Levels;

struct Photo {
  const char* name;
  int16_t mode;
  int32_t depth;
};

// 8-bit and 16-bit, greyscale and RGB, of several sizes (see the README
// beside them).
const Photo kPhotos[] = {
    {"camera.pgm", plugInModeGrayScale, 8},    {"camera-16.pgm", plugInModeGray16, 16},
    {"coins.pgm", plugInModeGrayScale, 8},     {"coins-16.pgm", plugInModeGray16, 16},
    {"moon.pgm", plugInModeGrayScale, 8},      {"astronaut.ppm", plugInModeRGBColor, 8},
    {"astronaut-16.ppm", plugInModeRGB48, 16}, {"coffee.ppm", plugInModeRGBColor, 8},
    {"coffee-16.ppm", plugInModeRGB48, 16},    {"chelsea.ppm", plugInModeRGBColor, 8},
};

const Photo& PhotoNamed(const std::string& name) {
  for (const Photo& photo : kPhotos)
    if (name == photo.name) return photo;
  ADD_FAILURE() << "no photo " << name;
  return kPhotos[0];
}

std::string PhotoPath(const Photo& photo) {
  return std::string(TESSIVAR_SOURCE_DIR) + "/tests/data/photos/" + photo.name;
}

HostDocument ReadPhoto(const Photo& photo) {
  HostDocument doc;
  std::string error;
  EXPECT_TRUE(ReadImageFile(PhotoPath(photo), &doc, &error)) << error;
  EXPECT_EQ(doc.imageMode, photo.mode);
  EXPECT_EQ(doc.depth, photo.depth);
  return doc;
}

// The ends of the scale, the middle, and repeated levels, each level within
// its limits (level i may not be below i - 1), then random sets.
std::vector<Levels> LevelSets() {
  std::vector<Levels> sets = {
      {0, 1, 127, 128}, {254, 255, 255, 255}, {128, 128, 128, 128}, {10, 60, 200, 250},
      {0, 1, 2, 3},     {255, 255, 255, 255}, {0, 255, 2, 254},     {200, 100, 50, 25},
  };
  std::mt19937 random(20261222);
  for (int n = 0; n < 4; n++) {
    Levels set;
    for (int i = 0; i < 4; i++) set[size_t(i)] = std::uniform_int_distribution<int32_t>(i, 255)(random);
    sets.push_back(set);
  }
  return sets;
}

std::string LevelsText(const Levels& levels, const char* separator) {
  std::ostringstream text;
  for (size_t i = 0; i < 4; i++) text << (i ? separator : "") << levels[i];
  return text.str();
}

size_t BlackPixels(const HostDocument& doc) {
  size_t count = 0;
  const size_t sampleBytes = size_t(doc.depth / 8);
  for (size_t i = 0; i < doc.samples.size(); i += sampleBytes * size_t(doc.planes)) {
    bool black = true;
    for (size_t b = 0; b < sampleBytes; b++) black = black && doc.samples[i + b] == 0;
    count += black;
  }
  return count;
}

// The ways a host can drive a run: by advanceState or continue calls, with
// the image store in memory or in scratch files.
struct Driving {
  const char* what;
  bool advance;
  long memoryLimit;
};
const Driving kDrivings[] = {
    {"advanceState", true, -1},
    {"continue calls", false, -1},
    {"advanceState, scratch files", true, 0},
    {"continue calls, scratch files", false, 0},
};

class PhotoRuns : public testsupport::LoadedModuleTest {
 protected:
  // Marks a copy of the photo with the levels replayed and checks the result
  // and the levels recorded.
  void ExpectMarked(const HostDocument& photo, const Levels& levels, const Driving& driving,
                    const Rect* area = nullptr) {
    SCOPED_TRACE(testing::Message() << "levels " << LevelsText(levels, " ") << ", " << driving.what);
    HostDocument doc = photo;
    HostRunOptions options;
    options.useAdvanceState = driving.advance;
    if (area) {
      options.hasFilterRect = true;
      options.filterRect = *area;
    }
    TBSetTempMemoryLimit(driving.memoryLimit);
    const std::vector<int32_t> asked(levels.begin(), levels.end());
    std::vector<int32_t> recorded;
    ASSERT_EQ(testsupport::RunSilently(module_, &doc, options, nullptr, asked, &recorded), noErr);
    EXPECT_EQ(recorded, asked);
    HostDocument expected = ExpectedMarking(photo, levels, area);
    EXPECT_EQ(FirstDifference(doc, expected), "");
    blackSeen_ += BlackPixels(expected);
  }

  testsupport::PrefsFolder prefs_;
  size_t blackSeen_ = 0;
};

}  // namespace

TEST_F(PhotoRuns, EveryPhotoIsMarkedAsTheRuleSaysAtEveryLevelSet) {
  const std::vector<Levels> sets = LevelSets();
  size_t run = 0;
  for (const Photo& photo : kPhotos) {
    SCOPED_TRACE(photo.name);
    const HostDocument original = ReadPhoto(photo);
    blackSeen_ = 0;
    for (const Levels& levels : sets) ExpectMarked(original, levels, kDrivings[run++ % std::size(kDrivings)]);
    EXPECT_GT(blackSeen_, size_t(original.width)) << "the level sets hardly mark this photo";
  }
}

TEST_F(PhotoRuns, AFilterRectangleIsMarkedByItsOwnPixelsAlone) {
  struct Case {
    Photo photo;
    Rect area;  // top, left, bottom, right
  } cases[] = {
      {PhotoNamed("astronaut.ppm"), Rect{17, 23, 101, 140}},  // inside
      {PhotoNamed("camera-16.pgm"), Rect{5, 40, 139, 187}},   // to the right and bottom edges
      {PhotoNamed("coffee-16.ppm"), Rect{0, 0, 1, 117}},      // the first row alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo.name);
    const HostDocument original = ReadPhoto(c.photo);
    ExpectMarked(original, Levels{10, 60, 200, 250}, kDrivings[0], &c.area);
    ExpectMarked(original, Levels{0, 1, 127, 128}, kDrivings[3], &c.area);
  }
}

TEST(PhotoCommandLine, TheWrittenFileHoldsTheMarkingOfTheFileRead) {
  const std::vector<Levels> sets = LevelSets();
  const std::vector<std::vector<std::string>> variants = {{}, {"--no-advance-state"}, {"--memory-limit", "0"}};
  size_t run = 0;
  for (const Photo& photo : kPhotos) {
    SCOPED_TRACE(photo.name);
    testsupport::CliWorld world;
    const std::string input = PhotoPath(photo);
    const bool grey = photo.mode == plugInModeGrayScale || photo.mode == plugInModeGray16;
    const std::string output = world.file(grey ? "out.pgm" : "out.ppm");
    for (int n = 0; n < 2; n++, run++) {
      const Levels& levels = sets[run % sets.size()];
      std::vector<std::string> args = variants[run % variants.size()];
      args.insert(args.end(), {"--levels", LevelsText(levels, ","), input, output});
      SCOPED_TRACE(testing::Message() << "levels " << LevelsText(levels, " ") << ", variant " << run % variants.size());
      testsupport::ProgramResult r = world.Run(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "tessivar: levels " + LevelsText(levels, " ") + "\n");

      // Both files read by the host's own reader, so the check is on the
      // host's sample scale (16-bit files map onto 0 to 32768).
      HostDocument written;
      std::string error;
      ASSERT_TRUE(ReadImageFile(output, &written, &error)) << error;
      EXPECT_EQ(written.depth, photo.depth);
      EXPECT_EQ(FirstDifference(written, ExpectedMarking(ReadPhoto(photo), levels)), "");
    }
  }
}
