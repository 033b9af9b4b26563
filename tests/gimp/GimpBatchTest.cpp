// The plug-in inside the real GIMP, driven by Script-Fu batches in
// gimp-console: the procedure as GIMP lists it, and runs on PNG files in grey
// and RGB at 8 and 16 bits, without a selection, with a rectangle, a feathered
// ellipse and a layer offset inside its image, whose exported results equal
// the command line's output for the same levels and area; a feathered edge is
// the command line's result blended into the original as GIMP blends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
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

constexpr const char* kLevels = "40 90 150 210";
constexpr const char* kCliLevels = "40,90,150,210";
constexpr int32_t kWidth = 56;
constexpr int32_t kHeight = 40;
// A layer offset inside its image: the image is this much larger.
constexpr int32_t kOffsetX = 9;
constexpr int32_t kOffsetY = 5;
constexpr int32_t kImageWidth = kWidth + 24;
constexpr int32_t kImageHeight = kHeight + 18;

enum class Selection { kNone, kRectangle, kFeatheredEllipse };

struct Case {
  const char* name;
  int16_t planes;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int32_t depth;
  Selection selection;
  bool offsetLayer;
  const char* precision = nullptr;  // the image converted to this precision before the run
};

const Case kCases[] = {
    {"grey8", 1, 8, Selection::kNone, false},
    {"rgb8", 3, 8, Selection::kNone, false},
    {"grey16", 1, 16, Selection::kNone, false},
    {"rgb16", 3, 16, Selection::kNone, false},
    {"rgba8", 4, 8, Selection::kNone, false},
    {"greya16", 2, 16, Selection::kNone, false},
    {"rgb8-rectangle", 3, 8, Selection::kRectangle, false},
    {"grey16-rectangle", 1, 16, Selection::kRectangle, false},
    {"rgba16-rectangle", 4, 16, Selection::kRectangle, false},
    {"grey8-feathered", 1, 8, Selection::kFeatheredEllipse, false},
    {"rgb8-feathered", 3, 8, Selection::kFeatheredEllipse, false},
    {"grey16-feathered", 1, 16, Selection::kFeatheredEllipse, false},
    {"rgb16-feathered", 3, 16, Selection::kFeatheredEllipse, false},
    {"rgb8-offset", 3, 8, Selection::kNone, true},
    {"grey16-offset-rectangle", 1, 16, Selection::kRectangle, true},
    {"rgb8-offset-feathered", 3, 8, Selection::kFeatheredEllipse, true},
    // Higher precisions cross at 16 bits, so they mark as the 16-bit file does.
    {"rgb16-as-float", 3, 16, Selection::kNone, false, "PRECISION-FLOAT-GAMMA"},
    {"grey16-as-u32-rectangle", 1, 16, Selection::kRectangle, false, "PRECISION-U32-GAMMA"},
};

bool IsRgb(const Case& c) { return c.planes >= 3; }

// Waves and a slope, a little different in each channel, so that every level
// crosses the picture many times; transparency: a transparent corner and
// half-transparent columns.
HostDocument MakePicture(const Case& c) {
  HostDocument doc;
  int16_t mode = IsRgb(c) ? (c.depth == 8 ? plugInModeRGBColor : plugInModeRGB48)
                          : (c.depth == 8 ? plugInModeGrayScale : plugInModeGray16);
  EXPECT_TRUE(HostInitDocument(&doc, kWidth, kHeight, c.planes, mode, c.depth));
  const int16_t colour = IsRgb(c) ? 3 : 1;
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 0; x < kWidth; x++)
      for (int16_t p = 0; p < c.planes; p++) {
        double v = 128 + 100 * std::sin((x + 7 * p) / 5.0) * std::cos((y - 3 * p) / 4.0) + (x - y) * 0.8;
        if (p == colour) v = (x < 6 && y < 5) ? 0 : (x % 7 == 3 ? 128 : 255);
        v = std::clamp(v, 0.0, 255.0);
        uint32_t sample = c.depth == 8
                              ? uint32_t(std::lround(v))
                              : std::min<uint32_t>(32768, uint32_t(std::lround(v * 128)) + uint32_t(x * y) % 97);
        size_t i = (size_t(y) * kWidth + size_t(x)) * size_t(c.planes) + size_t(p);
        if (c.depth == 8) {
          doc.samples[i] = uint8_t(sample);
        } else {
          uint16_t s = uint16_t(sample);
          std::memcpy(&doc.samples[2 * i], &s, 2);
        }
      }
  return doc;
}

std::string Number(int32_t n) { return std::to_string(n); }

// Writes the selection's format and bounds (gimp-selection-bounds: x1 y1 x2
// y2), then, when asked, its pixels over the layer a row a line, each the list
// of its bytes in that format: the values GIMP blends with, which no export
// of a channel gives unchanged at every precision. A pixel costs a call into
// GIMP, so only the layer's are written.
constexpr const char* kDumpSelection =
    "(define (dump-selection image layer path pixels)"
    "  (let* ((selection (car (gimp-image-get-selection image)))"
    "         (port (open-output-file path))"
    "         (left (car (gimp-drawable-offsets layer))) (top (cadr (gimp-drawable-offsets layer)))"
    "         (right (+ left (car (gimp-drawable-width layer)))) (bottom (+ top (car (gimp-drawable-height layer)))))"
    "    (write (car (gimp-drawable-get-format selection)) port) (newline port)"
    "    (write (cdr (gimp-selection-bounds image)) port) (newline port)"
    "    (let rows ((y top))"
    "      (when (and pixels (< y bottom))"
    "        (let columns ((x left))"
    "          (when (< x right)"
    "            (write (vector->list (cadr (gimp-drawable-get-pixel selection x y))) port)"
    "            (columns (+ x 1))))"
    "        (newline port)"
    "        (rows (+ y 1))))"
    "    (close-output-port port)))";

// One batch step: load the picture (as the image, or as a layer offset inside
// a larger one), select, run the filter, export the layer and the selection.
std::string CaseScript(const Case& c, const std::string& in, const std::string& out, const std::string& mask) {
  // Each batch step is evaluated afresh: the helper comes with it.
  std::string s = std::string(kDumpSelection) + "(let* (";
  if (c.offsetLayer) {
    s += "(image (car (gimp-image-new-with-precision " + Number(kImageWidth) + " " + Number(kImageHeight) +
         (IsRgb(c) ? " RGB" : " GRAY") + (c.depth == 8 ? " PRECISION-U8-GAMMA" : " PRECISION-U16-GAMMA") +
         ")))(layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image " + Quoted(in) + "))))" +
         "(gimp-image-insert-layer image layer 0 0)(gimp-layer-set-offsets layer " + Number(kOffsetX) + " " +
         Number(kOffsetY) + ")";
  } else {
    s += "(image (car (gimp-file-load RUN-NONINTERACTIVE " + Quoted(in) + " " + Quoted(in) +
         ")))(layer (car (gimp-image-get-active-layer image))))";
  }
  if (c.precision) s += std::string("(gimp-image-convert-precision image ") + c.precision + ")";
  // The rectangle reaches past the offset layer's edge, so the area is the
  // part of the selection on the layer.
  if (c.selection == Selection::kRectangle)
    s += c.offsetLayer ? "(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 40 30 35 25)"
                       : "(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 11 7 30 22)";
  if (c.selection == Selection::kFeatheredEllipse)
    s += "(gimp-image-select-ellipse image CHANNEL-OP-REPLACE 10 6 36 28)(gimp-selection-feather image 10)";
  s += std::string("(plug-in-tessivar-contour RUN-NONINTERACTIVE image layer ") + kLevels + ")";
  s += "(file-png-save2 RUN-NONINTERACTIVE image layer " + Quoted(out) + " " + Quoted(out) + " 0 9 0 0 0 0 0 0 1)";
  if (c.selection != Selection::kNone)
    s +=
        "(dump-selection image layer " + Quoted(mask) + (c.selection == Selection::kFeatheredEllipse ? " #t)" : " #f)");
  return s + "(gimp-image-delete image))";
}

// The selection as dump-selection wrote it: bounds in the image, values over
// the layer.
struct SelectionDump {
  std::string format;
  int32_t bounds[4] = {0, 0, 0, 0};  // x1 y1 x2 y2
  std::vector<uint32_t> values;
  uint32_t full = 255;
  uint32_t at(int32_t x, int32_t y) const { return values[size_t(y) * size_t(kWidth) + size_t(x)]; }
};

SelectionDump ReadSelectionDump(const std::string& path) {
  SelectionDump dump;
  std::istringstream in(testsupport::ReadFileBytes(path));
  std::string line;
  std::getline(in, dump.format);
  if (dump.format.find("u16") != std::string::npos) dump.full = 65535;
  std::getline(in, line);
  std::istringstream bounds(line.substr(line.find('(') + 1));
  for (int32_t& b : dump.bounds) bounds >> b;
  while (std::getline(in, line)) {
    for (size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
      std::istringstream pixel(line.substr(open + 1, line.find(')', open) - open - 1));
      uint32_t value = 0, byte = 0;
      for (int shift = 0; pixel >> byte; shift += 8) value |= byte << shift;  // the machine's order
      dump.values.push_back(value);
    }
  }
  return dump;
}

// The area the plug-in works on, in the layer's coordinates: the part of the
// selection's bounds on the layer (gimp_drawable_mask_intersect).
struct Area {
  int32_t left = 0, top = 0, right = kWidth, bottom = kHeight;
};

Area SelectionArea(const SelectionDump& mask, int32_t offsetX, int32_t offsetY) {
  Area a;
  a.left = std::max(0, mask.bounds[0] - offsetX);
  a.top = std::max(0, mask.bounds[1] - offsetY);
  a.right = std::min(kWidth, mask.bounds[2] - offsetX);
  a.bottom = std::min(kHeight, mask.bounds[3] - offsetY);
  return a;
}

double Linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Perceptual(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// GIMP merges a filter's result through the selection in linear light: the
// selection's value (stored linear) weighs the linear result against the
// linear original, and the mix is encoded back. This is the mix before GIMP
// rounds it to a sample.
double GimpBlend(uint32_t original, uint32_t filtered, double selected, uint32_t full) {
  double mix = Linear(double(original) / full) * (1 - selected) + Linear(double(filtered) / full) * selected;
  return Perceptual(mix) * full;
}

// GIMP mixes in single precision with babl's approximated curves: a mix
// within a hair of a half may round either way, a wider hair at 16 bits (one
// part in 100,000). Any other way of blending misses by tens or thousands.
constexpr double kRoundingSlack8 = 0.502;
constexpr double kRoundingSlack16 = 0.6;

RawPng ReadPng(const std::string& path) {
  RawPng png;
  std::string error;
  EXPECT_TRUE(gimptest::ReadRawPng(path, &png, &error)) << error;
  return png;
}

TEST(GimpBatch, TheProcedureIsInThePdbWithItsMenuPath) {
  if (testsupport::FindProgram("gimp-console").empty()) GTEST_SKIP() << "GIMP is not installed";
  GimpWorld world;
  BatchResult r = world.RunBatch({
      "(gimp-message (string-append \"exists: \" (number->string (car (gimp-procedural-db-proc-exists "
      "\"plug-in-tessivar-contour\")))))",
      "(let ((q (gimp-plugins-query \"Contour Lines\"))) (gimp-message (string-append \"menu: \" (car "
      "(cadr q)) \" from: \" (car (list-ref q 5)))))",
      "(let ((info (gimp-procedural-db-proc-info \"plug-in-tessivar-contour\"))) (gimp-message (string-append "
      "\"arguments: \" (number->string (list-ref info 6)) \" \" (cadr (gimp-procedural-db-proc-arg "
      "\"plug-in-tessivar-contour\" 3)) \" \" (cadr (gimp-procedural-db-proc-arg \"plug-in-tessivar-contour\" "
      "6)))))",
  });
  EXPECT_EQ(r.failed, 0) << r.output;
  EXPECT_NE(r.output.find("exists: 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("menu: <Image>/Filters/Tessivar/Contour Lines..."), std::string::npos) << r.output;
  // GIMP found it in the installed tree, not in the build tree.
  EXPECT_NE(r.output.find(std::string(" from: ") + TESSIVAR_GIMP_TEST_PLUGINS +
                          "/plug-in-tessivar-contour/plug-in-tessivar-contour"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("arguments: 7 level1 level4"), std::string::npos) << r.output;
}

TEST(GimpBatch, MarksAsTheCommandLineDoesInsideTheSelectionAndBlendsItsEdgesAsGimpDoes) {
  if (testsupport::FindProgram("gimp-console").empty()) GTEST_SKIP() << "GIMP is not installed";
  GimpWorld world;
  std::vector<std::string> steps;
  for (const Case& c : kCases) {
    std::string error;
    ASSERT_TRUE(WriteImageFile(world.file(std::string(c.name) + ".png"), MakePicture(c), &error)) << error;
    steps.push_back(CaseScript(c, world.file(std::string(c.name) + ".png"),
                               world.file(std::string(c.name) + "-gimp.png"),
                               world.file(std::string(c.name) + "-selection.txt")));
  }
  BatchResult r = world.RunBatch(steps);
  ASSERT_EQ(r.failed, 0) << r.output;
  ASSERT_EQ(r.succeeded, int(steps.size())) << r.output;

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string in = world.file(std::string(c.name) + ".png");
    RawPng original = ReadPng(in);
    RawPng gimp = ReadPng(world.file(std::string(c.name) + "-gimp.png"));
    ASSERT_EQ(gimp.width, kWidth);
    ASSERT_EQ(gimp.height, kHeight);
    ASSERT_EQ(gimp.channels, c.planes);
    ASSERT_EQ(gimp.bitDepth, c.depth);

    const int32_t offsetX = c.offsetLayer ? kOffsetX : 0, offsetY = c.offsetLayer ? kOffsetY : 0;
    SelectionDump mask;
    Area area;
    std::vector<std::string> args = {"-q", "--levels", kCliLevels};
    if (c.selection != Selection::kNone) {
      mask = ReadSelectionDump(world.file(std::string(c.name) + "-selection.txt"));
      // Stored linear ("Y", not "Y'"), as GIMP keeps every selection.
      EXPECT_EQ(mask.format.substr(0, 3), "\"Y ") << mask.format;
      if (c.selection == Selection::kFeatheredEllipse) {
        ASSERT_EQ(mask.values.size(), size_t(kWidth * kHeight));
      }
      area = SelectionArea(mask, offsetX, offsetY);
      ASSERT_LT(area.left, area.right);
      args.push_back("--rect");
      args.push_back(Number(area.top) + "," + Number(area.left) + "," + Number(area.bottom) + "," + Number(area.right));
    }
    const std::string cliOut = world.file(std::string(c.name) + "-cli.png");
    args.push_back(in);
    args.push_back(cliOut);
    testsupport::ProgramResult cli = world.RunCli(args);
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    RawPng expected = ReadPng(cliOut);

    const int32_t colour = IsRgb(c) ? 3 : 1;
    int32_t blended = 0;
    double worst = 0;
    std::string worstAt;
    for (int32_t y = 0; y < kHeight; y++) {
      for (int32_t x = 0; x < kWidth; x++) {
        for (int32_t p = 0; p < c.planes; p++) {
          const uint32_t got = gimp.at(x, y, p);
          const uint32_t marked = expected.at(x, y, p);
          const uint32_t selected = mask.values.empty() ? 0 : mask.at(x, y);
          if (c.selection != Selection::kFeatheredEllipse || p >= colour) {
            ASSERT_EQ(got, marked) << "at (" << x << ", " << y << ") plane " << p;
            continue;
          }
          double m = double(selected) / mask.full;
          if (m > 0 && m < 1) blended++;
          double mix = GimpBlend(original.at(x, y, p), marked, m, original.full());
          double deviation = std::fabs(double(got) - mix);
          if (deviation > worst) {
            worst = deviation;
            std::ostringstream where;
            where << "at (" << x << ", " << y << ") plane " << p << ": original " << original.at(x, y, p) << ", marked "
                  << marked << ", selected " << selected << " of " << mask.full << ", got " << got << ", mix " << mix;
            worstAt = where.str();
          }
        }
      }
    }
    EXPECT_LE(worst, c.depth == 8 ? kRoundingSlack8 : kRoundingSlack16) << worstAt;
    // The feathered cases did cross the edge.
    if (c.selection == Selection::kFeatheredEllipse) {
      EXPECT_GT(blended, 100);
    }
  }
}

}  // namespace
