// The threshold dialog in a real window: `tessivar --dialog` on the sample
// image under an Xvfb server of its own with no window manager, the window
// found by its title, centred, a level typed and OK given with xdotool, at
// the screen's own scale and at twice it, and its snapshot kept; and Ctrl-C
// in the terminal or the window's close button while it is open. Skipped where Xvfb or the X tools
// are not installed.
//
// With TESSIVAR_KEEP_SCREENSHOT=FILE the screen as xwd saw it at the first
// scale is kept there.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/contour/dialog/DialogRig.h"
#include "tests/support/CliWorld.h"
#include "tests/support/Xvfb.h"

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The window of this title in the server's window tree ("0x... "Contour":
// (...) WxH+X+Y ..."), or false.
bool FindWindow(const testsupport::XvfbServer& server, const std::string& title, Geometry* g) {
  std::istringstream tree(server.Tool({"xwininfo", "-root", "-tree"}).out);
  std::string line;
  while (std::getline(tree, line)) {
    size_t at = line.find("\"" + title + "\":");
    if (at == std::string::npos) continue;
    size_t close = line.find(')', at);
    if (close == std::string::npos) return false;
    return std::sscanf(line.c_str() + close + 1, " %dx%d+%d+%d", &g->width, &g->height, &g->x, &g->y) == 4;
  }
  return false;
}

// Waits up to ten seconds for the dialog's window.
bool WaitForDialog(const testsupport::XvfbServer& server, Geometry* g) {
  for (int tries = 0; tries < 100; ++tries) {
    if (FindWindow(server, "Contour", g)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn after it is mapped
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The command line as a user runs it, on this server.
testsupport::ProgramSpec Launch(const testsupport::CliWorld& world, const testsupport::XvfbServer& server,
                                std::vector<std::string> args) {
  testsupport::ProgramSpec launch = world.Launch(args);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // The window system's libraries keep memory to the end of the process.
  launch.setEnv.push_back({"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"});
  launch.setEnv.push_back({"DISPLAY", server.display()});
  return launch;
}

// The program's end; a dialog that takes no notice is ended after ten
// seconds (and so reports a signal, not an exit code).
testsupport::ProgramResult WaitAtMostTenSeconds(testsupport::Program& program) {
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 100 && !ended; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) kill(program.pid(), SIGTERM);
  });
  testsupport::ProgramResult r = program.Wait();
  ended = true;
  watchdog.join();
  return r;
}

std::string Sample() { return std::string(TESSIVAR_SOURCE_DIR) + "/examples/rings.ppm"; }

bool HaveTools() {
  for (const char* tool : {"xdotool", "xwininfo", "xwd"})
    if (testsupport::FindProgram(tool).empty()) return false;
  return true;
}

// The window's id, the first word of its line in the window tree.
std::string WindowId(const testsupport::XvfbServer& server, const std::string& title) {
  std::istringstream tree(server.Tool({"xwininfo", "-root", "-tree"}).out);
  std::string line;
  while (std::getline(tree, line))
    if (line.find("\"" + title + "\":") != std::string::npos) {
      std::istringstream words(line);
      std::string id;
      words >> id;
      return id;
    }
  return "";
}

TEST(DialogWindow, TheWindowsCloseButtonCancels) {
  if (!HaveTools()) GTEST_SKIP() << "the X tools are not installed";
  testsupport::XvfbServer server(kScreenWidth, kScreenHeight);
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << why;
  testsupport::CliWorld world;
  testsupport::Program program(Launch(world, server, {"--dialog", Sample(), world.file("out.ppm")}));
  Geometry g;
  bool found = WaitForDialog(server, &g);
  // What a window manager sends when its close button is clicked.
  testsupport::ProgramSpec close;
  close.args = {TESSIVAR_CLOSE_WINDOW_PATH, server.display(), found ? WindowId(server, "Contour") : "0"};
  EXPECT_EQ(testsupport::RunProgram(close).exitCode, 0);
  testsupport::ProgramResult r = WaitAtMostTenSeconds(program);
  ASSERT_TRUE(found) << "the window never appeared: " << r.err;
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_FALSE(testsupport::FileExists(world.file("out.ppm")));
}

TEST(DialogWindow, CtrlCInTheTerminalCancelsTheOpenDialog) {
  if (!HaveTools()) GTEST_SKIP() << "the X tools are not installed";
  testsupport::XvfbServer server(kScreenWidth, kScreenHeight);
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << why;
  testsupport::CliWorld world;
  testsupport::Program program(Launch(world, server, {"--dialog", Sample(), world.file("out.ppm")}));
  Geometry g;
  bool found = WaitForDialog(server, &g);
  kill(program.pid(), found ? SIGINT : SIGTERM);
  testsupport::ProgramResult r = WaitAtMostTenSeconds(program);
  ASSERT_TRUE(found) << "the window never appeared: " << r.err;
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_NE(r.err.find("tessivar: cancelled; no output written\n"), std::string::npos) << r.err;
  EXPECT_FALSE(testsupport::FileExists(world.file("out.ppm")));
}

TEST(DialogWindow, TheCommandLineShowsTheDialogInAWindowThatTakesTypingAndClicks) {
  if (!HaveTools()) GTEST_SKIP() << "the X tools are not installed";
  const Rect ok = dialogtest::ItemRect(kItemOK), preview = dialogtest::ItemRect(kItemPreview);
  const Rect content = dialogtest::ContentRect();
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    testsupport::XvfbServer server(kScreenWidth, kScreenHeight);
    std::string why;
    if (!server.Start(&why)) GTEST_SKIP() << why;
    testsupport::CliWorld world;
    const std::string sample = Sample();
    testsupport::ProgramSpec launch = Launch(
        world, server,
        {"--dialog", "--levels", "10,20,30,40", "--snapshot", world.file("shot.png"), sample, world.file("out.ppm")});
    launch.setEnv.push_back({"TESSIVAR_SCALE", std::to_string(scale)});
    testsupport::Program program(launch);

    Geometry g;
    if (!WaitForDialog(server, &g)) {
      kill(program.pid(), SIGTERM);
      testsupport::ProgramResult r = program.Wait();
      FAIL() << "the window never appeared: " << r.err;
    }
    // The toolbox frame: one pixel and a 20-pixel title bar around the
    // content, all of it scaled; centred across the screen.
    EXPECT_EQ(g.width, (content.right + 2) * scale);
    EXPECT_EQ(g.height, (content.bottom + 21) * scale);
    EXPECT_NEAR(g.x + g.width / 2, kScreenWidth / 2, 2 * scale);
    if (scale == 1)
      if (const char* keep = std::getenv("TESSIVAR_KEEP_SCREENSHOT"))
        testsupport::WriteFileBytes(keep, server.Tool({"xwd", "-root", "-silent"}).out);

    // Over the window the keys go to it; the first field's text is selected
    // at the opening, so typing replaces it. Then OK is clicked.
    auto at = [&](const Rect& r) {
      return std::vector<std::string>{std::to_string(g.x + (1 + (r.left + r.right) / 2) * scale),
                                      std::to_string(g.y + (20 + (r.top + r.bottom) / 2) * scale)};
    };
    std::vector<std::string> over = at(preview), onOK = at(ok);
    server.Tool({"xdotool", "mousemove", over[0], over[1]});
    server.Tool({"xdotool", "type", "--delay", "50", "128"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Tool({"xdotool", "mousemove", onOK[0], onOK[1], "click", "1"});
    testsupport::ProgramResult r = program.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "tessivar: levels 128 20 30 40\n");
    testsupport::ProgramResult given = world.Run({"--levels", "128,20,30,40", sample, world.file("given.ppm")});
    EXPECT_EQ(testsupport::ReadFileBytes(world.file("out.ppm")), testsupport::ReadFileBytes(world.file("given.ppm")));
    // The snapshot is the dialog's own pixels, whatever the scale on screen.
    testsupport::Picture shot;
    ASSERT_TRUE(testsupport::ReadPng(world.file("shot.png"), &shot));
    EXPECT_EQ(shot.width, content.right);
    EXPECT_EQ(shot.height, content.bottom);
  }
}

}  // namespace
