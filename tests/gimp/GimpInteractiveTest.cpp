// An interactive run in GIMP's own window on an Xvfb server of the test's
// own: the threshold dialog opens in a window of its own, starting from the
// last run's levels; Return marks with them, Escape cancels and leaves the
// image and the stored levels as they were. Skipped where Xvfb or the X
// tools are not installed.
//
// With TESSIVAR_KEEP_SCREENSHOT=FILE.xwd the screen with GIMP and the
// dialog, as xwd saw it, is kept there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/gimp/GimpWorld.h"
#include "tests/gimp/RawPng.h"
#include "tests/support/Xvfb.h"

using testsupport::FindProgram;
using gimptest::GimpWorld;
using gimptest::Quoted;
using gimptest::RawPng;

namespace {

constexpr const char* kDialogTitle = "\"Contour\": (\"plug-in-tessivar-contour\"";
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// The dialog's window as xwininfo lists it ("WxH+X+Y" after the names), or
// false when it is not open.
bool FindDialog(const std::string& display, int* centreX, int* centreY) {
  std::string tree = testsupport::RunXTool(display, {"xwininfo", "-root", "-tree"}).out;
  size_t at = tree.find(kDialogTitle);
  if (at == std::string::npos) return false;
  size_t geometry = tree.find(")  ", at);
  if (geometry == std::string::npos) return false;
  int w = 0, h = 0, x = 0, y = 0;
  char sep1, sep2, sep3;
  std::istringstream in(tree.substr(geometry + 3));
  if (!(in >> w >> sep1 >> h >> sep2 >> x >> sep3 >> y)) return false;
  *centreX = x + w / 2;
  *centreY = y + h / 2;
  return true;
}

// The user: waits for each dialog in turn and answers it with the key given.
void AnswerDialogs(const std::string& display, const std::vector<std::string>& keys, std::vector<bool>* seen) {
  for (const std::string& key : keys) {
    int x = 0, y = 0;
    bool open = false;
    for (int tries = 0; tries < 300 && !open; tries++) {
      open = FindDialog(display, &x, &y);
      if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    seen->push_back(open);
    if (!open) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn after it is mapped
    if (const char* keep = std::getenv("TESSIVAR_KEEP_SCREENSHOT"); keep && seen->size() == 1)
      testsupport::WriteFileBytes(keep, testsupport::RunXTool(display, {"xwd", "-root", "-silent"}).out);
    // Without a window manager the keyboard follows the pointer.
    testsupport::RunXTool(display, {"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    testsupport::RunXTool(display, {"xdotool", "key", key});
    for (int tries = 0; tries < 300 && FindDialog(display, &x, &y); tries++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void WritePicture(const std::string& path, int32_t seed) {
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, kWidth, kHeight, 3, plugInModeRGBColor, 8));
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 0; x < kWidth; x++)
      for (int32_t p = 0; p < 3; p++)
        doc.samples[(size_t(y) * kWidth + size_t(x)) * 3 + size_t(p)] =
            uint8_t(((x - 30) * (x - 30) + (y - 22) * (y - 22)) * (seed + p) / 4 % 256);
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, doc, &error)) << error;
}

std::string Step(const std::string& in, const std::string& run, const std::string& out) {
  return "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE " + Quoted(in) + " " + Quoted(in) +
         ")))(layer (car (gimp-image-get-active-layer image)))(display (car (gimp-display-new image))))" +
         "(plug-in-tessivar-contour " + run + ")" + "(file-png-save2 RUN-NONINTERACTIVE image layer " +
         Quoted(out) + " " + Quoted(out) + " 0 9 0 0 0 0 0 0 1)(gimp-image-clean-all image)(gimp-display-delete display))";
}

bool SamePixels(const std::string& a, const std::string& b) {
  RawPng first, second;
  std::string error;
  EXPECT_TRUE(gimptest::ReadRawPng(a, &first, &error)) << error;
  EXPECT_TRUE(gimptest::ReadRawPng(b, &second, &error)) << error;
  return first.width == second.width && first.samples == second.samples;
}

TEST(GimpInteractive, TheDialogStartsFromTheLastLevelsReturnMarksWithThemAndEscapeCancels) {
  for (const char* tool : {"gimp", "xdotool", "xwininfo", "xwd"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
  testsupport::XvfbServer server(1280, 900);
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << why;

  GimpWorld world;
  for (const char* name : {"a", "b", "c", "d"}) WritePicture(world.file(std::string(name) + ".png"), name[0] - 'a' + 2);
  auto in = [&](const char* name) { return world.file(std::string(name) + ".png"); };
  auto out = [&](const char* name) { return world.file(std::string(name) + "-gimp.png"); };
  // Messages go to the output, not to dialogs nobody would answer.
  std::vector<std::string> args = {"120", FindProgram("gimp"), "-d", "-f", "-s", "--console-messages"};
  for (const std::string& step : {
           Step(in("a"), "RUN-NONINTERACTIVE image layer 10 60 120 200", out("a")),
           Step(in("b"), "RUN-INTERACTIVE image layer 0 0 0 0", out("b")),
           Step(in("c"), "RUN-INTERACTIVE image layer 0 0 0 0", out("c")),
           Step(in("d"), "RUN-WITH-LAST-VALS image layer 0 0 0 0", out("d")),
           std::string("(gimp-quit 1)"),
       }) {
    args.push_back("-b");
    args.push_back(step);
  }
  // GIMP in its own window, held to two minutes whatever happens.
  testsupport::Program gimp(world.Launch("timeout", args, {{"DISPLAY", server.display()}}));
  std::vector<bool> seen;
  std::thread user(AnswerDialogs, server.display(), std::vector<std::string>{"Return", "Escape"}, &seen);
  user.join();
  testsupport::ProgramResult r = gimp.Wait();
  gimptest::BatchResult verdicts;
  verdicts.output = r.out + r.err;
  gimptest::CountVerdicts(&verdicts);
  const std::string& output = verdicts.output;
  EXPECT_EQ(r.exitCode, 0) << output;
  ASSERT_EQ(seen, std::vector<bool>({true, true})) << output;
  // Every step ran: a cancel is no error to Script-Fu.
  EXPECT_EQ(verdicts.succeeded, 4) << output;
  EXPECT_EQ(verdicts.failed, 0) << output;

  // Return took the levels the dialog opened with, the last run's; Escape
  // left the image, and the levels GIMP keeps, as they were.
  for (const char* name : {"a", "b", "d"}) {
    SCOPED_TRACE(name);
    std::string cli = world.file(std::string(name) + "-cli.png");
    testsupport::ProgramResult c =
        world.RunCli({"-q", "--levels", "10,60,120,200", "--prefs-dir", world.file(""), in(name), cli});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_TRUE(SamePixels(out(name), cli));
  }
  EXPECT_TRUE(SamePixels(out("c"), in("c")));
}

}  // namespace
