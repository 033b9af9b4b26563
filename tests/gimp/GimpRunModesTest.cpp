// The plug-in's run modes and refusals in the real GIMP: the last values
// replayed in the same GIMP and, through the shared preferences, in the next
// one and on the command line; images it cannot mark, a selection beside the
// layer and levels outside their limits refused with a message and the image
// left alone; an interactive run without a visible display refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/gimp/GimpWorld.h"
#include "tests/gimp/RawPng.h"

using gimptest::BatchResult;
using gimptest::GimpWorld;
using gimptest::Quoted;
using gimptest::RawPng;

namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 36;

// A grey picture with rings, so that every level crosses it.
void WritePicture(const std::string& path, int32_t seed) {
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, kWidth, kHeight, 3, plugInModeRGBColor, 8));
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 0; x < kWidth; x++)
      for (int32_t p = 0; p < 3; p++)
        doc.samples[(size_t(y) * kWidth + size_t(x)) * 3 + size_t(p)] =
            uint8_t(((x - 20) * (x - 20) + (y - 15) * (y - 15)) * (seed + p) % 256);
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, doc, &error)) << error;
}

std::string Load(const std::string& path) {
  return "(image (car (gimp-file-load RUN-NONINTERACTIVE " + Quoted(path) + " " + Quoted(path) +
         ")))(layer (car (gimp-image-get-active-layer image)))";
}

std::string Export(const std::string& path) {
  return "(file-png-save2 RUN-NONINTERACTIVE image layer " + Quoted(path) + " " + Quoted(path) + " 0 9 0 0 0 0 0 0 1)";
}

// Loads in, runs the filter with the arguments given, exports out.
std::string RunAndExport(const std::string& in, const std::string& run, const std::string& out) {
  return "(let* (" + Load(in) + ") (plug-in-tessivar-contour " + run + ") " + Export(out) + ")";
}

RawPng ReadPng(const std::string& path) {
  RawPng png;
  std::string error;
  EXPECT_TRUE(gimptest::ReadRawPng(path, &png, &error)) << error;
  return png;
}

void ExpectSamePixels(const std::string& a, const std::string& b) {
  RawPng first = ReadPng(a), second = ReadPng(b);
  EXPECT_EQ(first.width, second.width);
  EXPECT_EQ(first.channels, second.channels);
  EXPECT_TRUE(first.samples == second.samples) << a << " and " << b << " differ";
}

void RunCli(const GimpWorld& world, std::vector<std::string> args) {
  testsupport::ProgramResult r = world.RunCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

bool GimpMissing() { return testsupport::FindProgram("gimp-console").empty(); }

TEST(GimpRunModes, LastValuesAreReplayedInTheSameGimpAndThroughTheSharedPreferencesInTheNext) {
  if (GimpMissing()) GTEST_SKIP() << "GIMP is not installed";
  GimpWorld world;
  for (const char* name : {"a", "b", "c"}) WritePicture(world.file(std::string(name) + ".png"), name[0] - 'a' + 3);

  BatchResult first = world.RunBatch({
      RunAndExport(world.file("a.png"), "RUN-NONINTERACTIVE image layer 10 60 120 200", world.file("a-gimp.png")),
      RunAndExport(world.file("b.png"), "RUN-WITH-LAST-VALS image layer 0 0 0 0", world.file("b-gimp.png")),
  });
  ASSERT_EQ(first.failed, 0) << first.output;
  // A new GIMP has no values of its own yet: the filter takes the last run's
  // levels from the preferences it shares with the command line.
  BatchResult second = world.RunBatch({
      RunAndExport(world.file("c.png"), "RUN-WITH-LAST-VALS image layer 0 0 0 0", world.file("c-gimp.png")),
  });
  ASSERT_EQ(second.failed, 0) << second.output;

  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    std::string in = world.file(std::string(name) + ".png"), cli = world.file(std::string(name) + "-cli.png");
    // The expected pictures come from preferences of their own, so that the
    // shared ones keep what GIMP left in them.
    RunCli(world, {"-q", "--levels", "10,60,120,200", "--prefs-dir", world.file(""), in, cli});
    ExpectSamePixels(world.file(std::string(name) + "-gimp.png"), cli);
  }
  // And the command line, without levels, repeats GIMP's last run.
  RunCli(world, {"-q", world.file("c.png"), world.file("c-repeat.png")});
  ExpectSamePixels(world.file("c-gimp.png"), world.file("c-repeat.png"));
}

TEST(GimpRunModes, WhatCannotBeMarkedIsRefusedWithAMessageAndTheImageIsLeftAlone) {
  if (GimpMissing()) GTEST_SKIP() << "GIMP is not installed";
  GimpWorld world;
  WritePicture(world.file("in.png"), 3);
  struct Case {
    const char* name;
    std::string setUp;  // Script-Fu run after loading, before the filter
    std::string levels;
    bool stepFails;
    const char* message;
    bool comparable;  // still the picture's own kind, so its pixels can be compared
  };
  const std::vector<Case> cases = {
      {"indexed", "(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE FALSE \"\")",
       "10 20 30 40", true, "an indexed image cannot be marked", false},
      // The filter runs on the group itself, which holds no pixels.
      {"layer-group",
       "(let ((group (car (gimp-layer-group-new image)))) (gimp-image-insert-layer image group 0 0) (set! layer "
       "group))",
       "10 20 30 40", true, "a layer group has no pixels of its own", false},
      {"selection-beside-the-layer",
       "(gimp-image-resize image 100 80 0 0)(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 60 50 20 20)",
       "10 20 30 40", false, "the selection does not touch this layer", true},
      {"level-below-its-minimum", "", "10 0 30 40", true, "level2 is 0; it takes 1 to 255", true},
      {"level-above-255", "", "256 20 30 40", true, "level1 is 256; it takes 0 to 255", true},
  };
  std::vector<std::string> steps;
  for (const Case& c : cases) {
    std::string out = world.file(std::string(c.name) + ".png");
    steps.push_back("(let* (" + Load(world.file("in.png")) + ") " + c.setUp + " (gimp-message (string-append \"case " +
                    c.name + "\")) (plug-in-tessivar-contour " + "RUN-NONINTERACTIVE image layer " + c.levels + "))");
    // The image as the refused run left it.
    if (c.comparable)
      steps.push_back("(let* (" + Load(world.file("in.png")) + ") " + c.setUp +
                      " (catch #f (plug-in-tessivar-contour RUN-NONINTERACTIVE image layer " + c.levels + ")) " +
                      Export(out) + ")");
  }
  BatchResult r = world.RunBatch(steps);
  EXPECT_EQ(r.output.find("crashed"), std::string::npos) << r.output;
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at = r.output.find(std::string("case ") + c.name, at);
    ASSERT_NE(at, std::string::npos) << r.output;
    size_t verdict = r.output.find("batch command ", at);
    size_t message = r.output.find(c.message, at);
    EXPECT_NE(message, std::string::npos) << r.output.substr(at);
    EXPECT_EQ(r.output.compare(verdict, 40, "batch command experienced an execution e") == 0, c.stepFails)
        << r.output.substr(at);
    if (c.comparable) ExpectSamePixels(world.file(std::string(c.name) + ".png"), world.file("in.png"));
  }
}

TEST(GimpRunModes, AnInteractiveRunWithoutAVisibleDisplayIsRefusedAndChangesNothing) {
  if (GimpMissing()) GTEST_SKIP() << "GIMP is not installed";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    const char* reason;
  };
  // SDL's invisible drivers would open a dialog nobody can see or answer.
  const Case cases[] = {
      {"no window system", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"offscreen driver", {{"SDL_VIDEODRIVER", "offscreen"}}, "SDL found only its 'offscreen' video driver"},
      {"dummy driver", {{"SDL_VIDEODRIVER", "dummy"}}, "SDL found only its 'dummy' video driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GimpWorld world;
    WritePicture(world.file("in.png"), 5);
    BatchResult r = world.RunBatch(
        {"(let* (" + Load(world.file("in.png")) + ") (catch #f (plug-in-tessivar-contour RUN-INTERACTIVE image " +
         "layer 0 0 0 0)) " + Export(world.file("out.png")) + ")"},
        c.env);
    EXPECT_NE(r.output.find(std::string("the threshold dialog cannot be shown (no display: ") + c.reason),
              std::string::npos)
        << r.output;
    ExpectSamePixels(world.file("out.png"), world.file("in.png"));
  }
}

}  // namespace
