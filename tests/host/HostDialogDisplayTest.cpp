// The host's choice of the dialog's display: a script file makes it
// headless, a malformed or missing one is refused with its line, no display
// is recognised as such (SDL's invisible drivers included), and the host's
// hook acknowledges its windows' updates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/DialogBackend.h"
#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Display.h"
#include "toolbox/gui/Events.h"

namespace {

using testsupport::ScopedEnv;

class HostDialogDisplayTest : public ::testing::Test {
 protected:
  // The chosen display outlives the call that chose it, so it is put back to none here. Otherwise
  // a headless screen or a script left by one test would decide the outcome of the next.
  void TearDown() override { TBUseNoDisplay(); }
  testsupport::TempDir dir_;
};

TEST_F(HostDialogDisplayTest, AnEventsFileMakesTheDialogHeadlessWithItsScript) {
  testsupport::WriteFileBytes(dir_.file("ok.events"), "# ok\nclick-item 1\nkey return\n");
  // Starting from kWindow means that the kScripted expected below must have been written by the
  // call.
  HostDialogDisplay chosen = HostDialogDisplay::kWindow;
  std::string error;
  ASSERT_TRUE(HostChooseDialogDisplay(dir_.file("ok.events"), &chosen, &error)) << error;
  EXPECT_EQ(chosen, HostDialogDisplay::kScripted);
  EXPECT_EQ(TBCurrentDisplay(), kTBHeadlessDisplay);
  // Three lines were written but the first is a comment, so two commands wait. Choosing the
  // display has run neither of them.
  EXPECT_EQ(TBEventScriptRemaining(), 2);
  BitMap screen;
  GetQDGlobalsScreenBits(&screen);
  EXPECT_EQ(screen.bounds.right, 1280);
  EXPECT_EQ(screen.bounds.bottom, 800);
}

TEST_F(HostDialogDisplayTest, AMalformedOrMissingEventsFileIsRefusedNamingTheLine) {
  testsupport::WriteFileBytes(dir_.file("bad.events"), "click-item 1\nkey space\n");
  HostDialogDisplay chosen;
  std::string error;
  EXPECT_FALSE(HostChooseDialogDisplay(dir_.file("bad.events"), &chosen, &error));
  // Finding the text at position 0 makes this a test for a prefix. The first line of the script is
  // well formed, so the 2 also shows that lines are counted from one.
  EXPECT_EQ(error.rfind(dir_.file("bad.events") + ":2: key takes one of", 0), 0u) << error;
  EXPECT_EQ(TBCurrentDisplay(), kTBNoDisplay);

  EXPECT_FALSE(HostChooseDialogDisplay(dir_.file("none.events"), &chosen, &error));
  EXPECT_EQ(error, dir_.file("none.events") + ": the event script cannot be read");
}

TEST_F(HostDialogDisplayTest, SdlsInvisibleDriversCountAsNoDisplay) {
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    ScopedEnv video("SDL_VIDEODRIVER", driver);
    HostDialogDisplay chosen = HostDialogDisplay::kWindow;
    std::string error;
    // An empty path means that no script is given. The call still succeeds, because the lack of a
    // display is an answer returned through chosen and not an error.
    ASSERT_TRUE(HostChooseDialogDisplay("", &chosen, &error));
    EXPECT_EQ(chosen, HostDialogDisplay::kNone);
    EXPECT_EQ(TBCurrentDisplay(), kTBNoDisplay);
    char why[256];
    EXPECT_FALSE(TBUseWindowDisplay(why, sizeof why));
    EXPECT_NE(std::string(why).find("no display"), std::string::npos) << why;
  }
}

TEST_F(HostDialogDisplayTest, WithoutAWindowSystemThereIsNoDisplay) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv video("SDL_VIDEODRIVER", nullptr);
  HostDialogDisplay chosen = HostDialogDisplay::kWindow;
  std::string error;
  ASSERT_TRUE(HostChooseDialogDisplay("", &chosen, &error));
  EXPECT_EQ(chosen, HostDialogDisplay::kNone);
  // Choosing no display does not raise this flag by itself; it takes a window that was asked for
  // and refused, as happens next.
  EXPECT_FALSE(HostDialogLackedADisplay());
  Rect r{10, 10, 50, 50};
  EXPECT_EQ(NewCWindow(nullptr, &r, testsupport::P("\x01W"), true, 0, nullptr, false, nullptr), nullptr);
  EXPECT_TRUE(HostDialogLackedADisplay()) << "the window the filter wanted was refused";
  TBUseHeadlessDisplay(640, 480);
  EXPECT_FALSE(HostDialogLackedADisplay()) << "a new choice of display starts afresh";
}

TEST_F(HostDialogDisplayTest, ReportsAScriptThatRanOutAndACommandThatFailed) {
  testsupport::WriteFileBytes(dir_.file("short.events"), "move 1 1\nclick-item 7\n");
  HostDialogDisplay chosen;
  std::string error, warning, problem;
  ASSERT_TRUE(HostChooseDialogDisplay(dir_.file("short.events"), &chosen, &error));
  // No event has been fetched yet, so a script with commands still waiting must give neither a
  // warning nor a problem.
  HostEventScriptReport(dir_.file("short.events"), &warning, &problem);
  EXPECT_TRUE(warning.empty());
  EXPECT_TRUE(problem.empty());
  EventRecord e;
  // Three fetches are one more than the script has commands, so events are still being asked for
  // after its end.
  for (int i = 0; i < 3; ++i) WaitNextEvent(everyEvent, &e, 0, nullptr);
  HostEventScriptReport(dir_.file("short.events"), &warning, &problem);
  EXPECT_EQ(problem, dir_.file("short.events") + ":2: the front window has no dialog item 7");
  EXPECT_NE(warning.find("ended before the dialog closed"), std::string::npos) << warning;
}

TEST_F(HostDialogDisplayTest, TheHostsHookAcknowledgesAnUpdateOfItsWindow) {
  testsupport::HeadlessScreen screen;
  Rect r{100, 100, 200, 200};
  WindowRef w = NewCWindow(nullptr, &r, testsupport::P("\x01W"), true, 0, nullptr, false, nullptr);
  ASSERT_NE(w, nullptr);
  EventRecord update{updateEvt, reinterpret_cast<uintptr_t>(w), 0, {0, 0}, 0};
  HostProcessDialogEvent(&update);
  Rect pending;
  // The rectangle bounds what is still to be redrawn, so an empty one means that the update was
  // acknowledged.
  GetWindowBounds(w, kWindowUpdateRgn, &pending);
  EXPECT_TRUE(EmptyRect(&pending));
  // A null event carries no window in its message, and the hook has to accept it all the same.
  EventRecord idle{nullEvent, 0, 0, {0, 0}, 0};
  HostProcessDialogEvent(&idle);
  DisposeWindow(w);
}

}  // namespace
