// The window display for real: a dialog opened through SDL2 on an Xvfb
// server of its own, looked at with xwd, clicked with xdotool, closing with
// the item clicked. Skipped where Xvfb or the X tools are not installed.
//
// With TESSIVAR_KEEP_SCREENSHOT=FILE the screen as xwd saw it is kept there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixtures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/Xvfb.h"
#include "toolbox/gui/Dialogs.h"
#include "toolbox/gui/Display.h"
#include "toolbox/core/Memory.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::P;
using testsupport::RGB;

constexpr const char* kTitle = "Tessivar test dialog";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A screen dump as xwd writes it: a big-endian header, the colour map, then
// rows of 32-bit pixels.
struct Screenshot {
  uint32_t width = 0, height = 0, bytesPerLine = 0, bytesPerPixel = 0, byteOrder = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::string pixels;

  bool Parse(const std::string& dump) {
    auto field = [&dump](int i) {
      const auto* p = reinterpret_cast<const uint8_t*>(dump.data()) + 4 * i;
      return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    if (dump.size() < 100) return false;
    uint32_t headerSize = field(0), colours = field(19);
    width = field(4);
    height = field(5);
    byteOrder = field(7);
    bytesPerLine = field(12);
    redMask = field(14);
    greenMask = field(15);
    blueMask = field(16);
    size_t start = headerSize + size_t(colours) * 12;
    bytesPerPixel = field(11) / 8;  // Xvfb's depth 24 comes packed, 3 bytes a pixel
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || dump.size() < start + size_t(bytesPerLine) * height) return false;
    pixels = dump.substr(start);
    return true;
  }
  static uint8_t Channel(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    while (!(mask & 1)) mask >>= 1, v >>= 1;
    return uint8_t(v & mask);
  }
  RGB At(int x, int y) const {
    const auto* p =
        reinterpret_cast<const uint8_t*>(pixels.data()) + size_t(y) * bytesPerLine + size_t(x) * bytesPerPixel;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytesPerPixel; ++i) {
      uint32_t byte = byteOrder == 0 ? p[i] : p[bytesPerPixel - 1 - i];  // 0: least significant first
      v |= byte << (8 * i);
    }
    return RGB{Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask)};
  }
};

// Ends the modal step with -1 once the time is up, so that a click that
// never comes cannot hold the test.
uint32_t gDeadline = 0;
Boolean GiveUpLater(DialogRef d, EventRecord* e, DialogItemIndex* item) {
  if (TickCount() > gDeadline) {
    *item = -1;
    return true;
  }
  ModalFilterUPP standard;
  GetStdFilterProc(&standard);
  return standard(d, e, item);
}

// The dialog itself runs in a child process of this test program, on the
// server the parent started: the window system's libraries keep memory to
// the end of the process that the leak checker would count as ours, and a
// child that hangs or crashes takes only itself down.
constexpr const char* kChildVariable = "TESSIVAR_XVFB_CHILD";
constexpr const char* kTestName = "SdlWindowUnderXvfb.ShowsTheDialogAndClosesWithTheButtonClicked";

TEST(SdlWindowUnderXvfb, ShowsTheDialogAndClosesWithTheButtonClicked) {
  if (!std::getenv(kChildVariable)) {
    for (const char* tool : {"xdotool", "xwininfo", "xwd"})
      if (testsupport::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    testsupport::XvfbServer server(kScreenWidth, kScreenHeight);
    std::string why;
    if (!server.Start(&why)) GTEST_SKIP() << why;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    testsupport::ProgramSpec launch;
    launch.args = {self, std::string("--gtest_filter=") + kTestName};
    launch.setEnv = {{"DISPLAY", server.display()},
                   {kChildVariable, "1"},
                   {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"}};
    launch.unsetEnv = {"SDL_VIDEODRIVER"};
    testsupport::ProgramResult result = testsupport::RunProgram(launch);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
    return;
  }
  const std::string serverDisplay = std::getenv("DISPLAY");
  char reason[256];
  ASSERT_TRUE(TBUseWindowDisplay(reason, sizeof reason)) << reason;
  struct NoDisplayAfter {
    ~NoDisplayAfter() { TBUseNoDisplay(); }
  } noDisplayAfter;
  EXPECT_EQ(TBCurrentDisplay(), kTBWindowDisplay);
  BitMap screen;
  GetQDGlobalsScreenBits(&screen);
  EXPECT_EQ(screen.bounds.right, kScreenWidth);

  // Content at (300, 200), 300 by 160; the title bar above it.
  const Rect bounds{200, 300, 360, 600};
  const Rect ok{120, 200, 140, 280}, cancel{120, 100, 140, 180};
  std::string list = testsupport::ItemList()
                         .Button(ok, "OK")
                         .Button(cancel, "Cancel")
                         .Static(Rect{20, 20, 40, 280}, "A dialog in a real window")
                         .Edit(Rect{60, 20, 76, 120}, "128")
                         .Bytes();
  Handle items = NewHandle(Size(list.size()));
  std::memcpy(*items, list.data(), list.size());
  Str255 title;
  title[0] = uint8_t(std::strlen(kTitle));
  std::memcpy(title + 1, kTitle, title[0]);
  DialogRef dialog =
      NewDialog(nullptr, &bounds, title, true, movableDBoxProc, kFirstWindowOfClass, false, nullptr, items);
  DisposeHandle(items);
  ASSERT_NE(dialog, nullptr);
  // Gone before the server is.
  struct Closing {
    DialogRef dialog;
    ~Closing() {
      DisposeDialog(dialog);
      TBUseNoDisplay();
    }
  } closing{dialog};
  SetDialogDefaultItem(dialog, 1);
  SetDialogCancelItem(dialog, 2);

  // The user: waits for the window, looks at the screen, clicks Cancel.
  std::atomic<bool> listed{false};
  std::string dump;
  const int clickX = bounds.left + (cancel.left + cancel.right) / 2;
  const int clickY = bounds.top + (cancel.top + cancel.bottom) / 2;
  std::thread user([&] {
    for (int tries = 0; tries < 100 && !listed; ++tries) {
      // With no window manager `xdotool search` finds nothing; the tree
      // lists every window by name.
      listed = testsupport::RunXTool(serverDisplay, {"xwininfo", "-root", "-tree"}).out.find(kTitle) != std::string::npos;
      if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn after it is mapped
    dump = testsupport::RunXTool(serverDisplay, {"xwd", "-root", "-silent"}).out;
    testsupport::RunXTool(serverDisplay, {"xdotool", "mousemove", std::to_string(clickX), std::to_string(clickY), "click", "1"});
  });
  gDeadline = TickCount() + 60 * 30;
  DialogItemIndex item = 0;
  ModalDialog(GiveUpLater, &item);
  user.join();

  EXPECT_TRUE(listed) << "the window never appeared in the window tree";
  EXPECT_EQ(item, 2) << "the step ends with the button clicked";

  if (const char* keep = std::getenv("TESSIVAR_KEEP_SCREENSHOT")) testsupport::WriteFileBytes(keep, dump);
  Screenshot shot;
  ASSERT_TRUE(shot.Parse(dump)) << "xwd gave " << dump.size() << " bytes";
  EXPECT_EQ(shot.width, uint32_t(kScreenWidth));
  // OK's top edge and its heavy outline 4 pixels above, white between; the
  // dialog's white content; the grey title bar above the content.
  int okX = bounds.left + (ok.left + ok.right) / 2;
  EXPECT_EQ(shot.At(okX, bounds.top + ok.top), testsupport::kBlackPixel);
  EXPECT_EQ(shot.At(okX, bounds.top + ok.top - 4), testsupport::kBlackPixel);
  EXPECT_EQ(shot.At(okX, bounds.top + ok.top - 1), testsupport::kWhitePixel);
  EXPECT_EQ(shot.At(bounds.left + 150, bounds.top + 100), testsupport::kWhitePixel);
  EXPECT_EQ(shot.At(bounds.left + 5, bounds.top - 10), (RGB{0xDD, 0xDD, 0xDD}));
}

}  // namespace
