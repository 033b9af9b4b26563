// Windows and events on the headless display: the window list and reference
// values, activate and update events, the mouse in local coordinates, the
// parts of a window, dragging, the button while a script holds it, the end
// of a script, snapshots, the cursor and Gestalt.
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Display.h"
#include "toolbox/gui/Events.h"
#include "toolbox/core/Gestalt.h"
#include "toolbox/gui/Windows.h"

namespace {

using testsupport::P;

// A script of moves to nowhere keeps the display quiet for that many events.
std::string Quiet(int events) {
  std::string s;
  for (int i = 0; i < events; ++i) s += "move 0 0\n";
  return s;
}

// Windows made through Open are disposed in TearDown, which runs before the members are destroyed,
// so the headless screen is still there at that time.
class WindowsTest : public ::testing::Test {
 protected:
  // By default the window goes in front of the others; a null behind puts it at the back. A failed
  // window is reported but not recorded, so TearDown never disposes of a null one.
  WindowRef Open(Rect bounds, int16_t kind = documentProc, WindowRef behind = kFirstWindowOfClass) {
    WindowRef w = NewCWindow(nullptr, &bounds, P("\x04Test"), true, kind, behind, false, nullptr);
    EXPECT_NE(w, nullptr);
    if (w) windows_.push_back(w);
    return w;
  }
  void TearDown() override {
    for (WindowRef w : windows_) DisposeWindow(w);
  }
  // Events until a null event, the null event left out.
  std::vector<EventRecord> Drain() {
    std::vector<EventRecord> out;
    EventRecord e;
    while (WaitNextEvent(everyEvent, &e, 0, nullptr)) {
      out.push_back(e);
      // An update event is reported again for as long as the window has an update region.
      // BeginUpdate clears that region; without this pair the loop would not end.
      if (e.what == updateEvt) {
        BeginUpdate(reinterpret_cast<WindowRef>(e.message));
        EndUpdate(reinterpret_cast<WindowRef>(e.message));
      }
    }
    return out;
  }

  testsupport::HeadlessScreen screen_{1280, 800};
  std::vector<WindowRef> windows_;
};

TEST(NoDisplay, OpensNoWindow) {
  TBUseNoDisplay();
  Rect r{50, 50, 100, 100};
  EXPECT_EQ(NewCWindow(nullptr, &r, P("\x01W"), true, documentProc, kFirstWindowOfClass, false, nullptr), nullptr);
}

TEST_F(WindowsTest, KeepsTheListFrontToBackWithEachWindowsReferenceValue) {
  WindowRef a = Open(Rect{50, 50, 100, 150});
  WindowRef b = Open(Rect{60, 60, 110, 160});
  // The list is now b, a, back: b was opened in front of a, and this window behind both.
  WindowRef back = Open(Rect{70, 70, 120, 170}, documentProc, nullptr);
  int tag = 0;
  SetWRefCon(a, &tag);
  EXPECT_EQ(GetWRefCon(a), &tag);
  EXPECT_EQ(GetWRefCon(b), nullptr);
  EXPECT_EQ(FrontWindow(), b);
  EXPECT_EQ(GetNextWindow(b), a);
  EXPECT_EQ(GetNextWindow(a), back);
  // Selecting brings the window to the front of the list, ahead of b. Hiding it then lets b be the
  // front window again.
  SelectWindow(back);
  EXPECT_EQ(FrontWindow(), back);
  HideWindow(back);
  EXPECT_EQ(FrontWindow(), b) << "the front window is the front visible one";
}

TEST_F(WindowsTest, ANewWindowIsActivatedAndUpdatedAndDeactivatedWhenAnotherComesInFront) {
  // Ten moves outlast the calls to Drain. A script that runs out types Escape, and that key would
  // be counted among the events below.
  ASSERT_TRUE(screen_.Script(Quiet(10)));
  WindowRef a = Open(Rect{50, 50, 100, 150});
  std::vector<EventRecord> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, activateEvt);
  EXPECT_EQ(events[0].message, reinterpret_cast<uintptr_t>(a));
  EXPECT_TRUE(events[0].modifiers & activeFlag);
  EXPECT_EQ(events[1].what, updateEvt);
  EXPECT_EQ(events[1].message, reinterpret_cast<uintptr_t>(a));

  WindowRef b = Open(Rect{60, 60, 110, 160});
  events = Drain();
  // The old front window is deactivated first, then the new one is activated, and the update comes
  // last. Both activate events have the same kind; only activeFlag tells them apart.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].what, activateEvt);
  EXPECT_EQ(events[0].message, reinterpret_cast<uintptr_t>(a));
  EXPECT_FALSE(events[0].modifiers & activeFlag);
  EXPECT_EQ(events[1].what, activateEvt);
  EXPECT_EQ(events[1].message, reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(events[2].what, updateEvt);
  EXPECT_TRUE(IsWindowHilited(b));
  EXPECT_FALSE(IsWindowHilited(a));
}

TEST_F(WindowsTest, InvalidatedRectanglesMakeOneUpdateAndDrawingDuringItStaysInside) {
  ASSERT_TRUE(screen_.Script(Quiet(10)));
  WindowRef w = Open(Rect{100, 200, 150, 300});
  Drain();
  Rect a{5, 5, 10, 10}, b{20, 30, 25, 40};
  InvalWindowRect(w, &a);
  InvalWindowRect(w, &b);
  // The bounds are global and enclose both rectangles. Locally they span 5 to 25 down and 5 to 40
  // across; the window's content starts at top 100 and left 200, which gives 105, 205, 125 and
  // 240.
  Rect update;
  GetWindowBounds(w, kWindowUpdateRgn, &update);
  EXPECT_EQ(update.top, 105);
  EXPECT_EQ(update.left, 205);
  EXPECT_EQ(update.bottom, 125);
  EXPECT_EQ(update.right, 240);

  EventRecord e;
  ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 0, nullptr));
  ASSERT_EQ(e.what, updateEvt);
  SetPortWindowPort(w);
  BeginUpdate(w);
  // The paint asks for the whole content, but between BeginUpdate and EndUpdate only the
  // invalidated part can change. Pixel (39, 24) is the last one in b, so it turns black, while
  // (40, 24) and (4, 5) stay white.
  Rect all{0, 0, 50, 100};
  PaintRect(&all);
  EndUpdate(w);
  EXPECT_EQ(testsupport::PixelOf(GetWindowPort(w), 5, 5), testsupport::kBlackPixel);
  EXPECT_EQ(testsupport::PixelOf(GetWindowPort(w), 39, 24), testsupport::kBlackPixel);
  EXPECT_EQ(testsupport::PixelOf(GetWindowPort(w), 40, 24), testsupport::kWhitePixel);
  EXPECT_EQ(testsupport::PixelOf(GetWindowPort(w), 4, 5), testsupport::kWhitePixel);
  EXPECT_TRUE(Drain().empty()) << "the update was taken";
}

TEST_F(WindowsTest, ADisposedWindowLeavesNoEventBehind) {
  ASSERT_TRUE(screen_.Script(Quiet(10)));
  Rect r{100, 100, 150, 150};
  // Made without Open, because TearDown would dispose of the window a second time.
  WindowRef w = NewCWindow(nullptr, &r, P("\x01W"), true, documentProc, kFirstWindowOfClass, false, nullptr);
  ASSERT_NE(w, nullptr);
  // Disposed before any event is fetched, so the activate and update events that it would have
  // caused must go with it.
  DisposeWindow(w);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowsTest, TheMouseIsReadInTheCurrentPortsCoordinates) {
  WindowRef w = Open(Rect{100, 200, 150, 300});
  // Script points are relative to the front window's content. Here (5, 6) lands at global (205,
  // 106), and GetMouse turns that back into local coordinates once the window's port is current.
  ASSERT_TRUE(screen_.Script("move 5 6\n"));
  Drain();
  SetPortWindowPort(w);
  Point local;
  GetMouse(&local);
  EXPECT_EQ(local.h, 5);
  EXPECT_EQ(local.v, 6);
  Point global = local;
  LocalToGlobal(&global);
  EXPECT_EQ(global.h, 205);
  EXPECT_EQ(global.v, 106);
}

TEST_F(WindowsTest, FindsTheTitleBarOfKindsThatHaveOneAndTheContentOfAll) {
  WindowRef doc = Open(Rect{100, 100, 200, 300}, movableDBoxProc);
  WindowRef plain = Open(Rect{400, 400, 450, 500}, dBoxProc);
  struct Case {
    int16_t h, v;
    WindowPartCode part;
    WindowRef window;
  };
  // The content of doc begins at row 100, with its title bar above: rows 81 and 90 drag, row 79 is
  // already desktop. For the plain box, row 398 is two above its content and still counts as
  // content, since it has no bar to drag.
  const Case cases[] = {
      {150, 90, inDrag, doc},       {150, 81, inDrag, doc},      {150, 100, inContent, doc},
      {299, 199, inContent, doc},   {150, 79, inDesk, nullptr},  {450, 398, inContent, plain},
      {450, 420, inContent, plain}, {700, 700, inDesk, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
    WindowRef found;
    // A Point holds v before h, so the case's fields are swapped here.
    EXPECT_EQ(FindWindow(Point{c.v, c.h}, &found), c.part);
    EXPECT_EQ(found, c.window);
  }
  Rect drag;
  GetWindowBounds(plain, kWindowDragRgn, &drag);
  EXPECT_TRUE(EmptyRect(&drag)) << "a plain dialog box has no drag region";
}

TEST_F(WindowsTest, DraggingMovesTheWindowByTheMouseHeldInsideTheBounds) {
  struct Case {
    const char* script;
    int16_t left, top;  // where the content ends up
  };
  // The press is at global (130, 90), and the window moves by the mouse's way from there. In the
  // first case that is 80 - 30 = 50 across and 20 + 10 = 30 down. In the second the mouse is held
  // at (4, 24), so the content ends at left -26 and top 34, partly off the screen.
  const Case cases[] = {
      {"press 30 -10\nmove 60 0\nrelease 80 20\n", 150, 130},                   // by 50 and 30
      {"press 30 -10\nrelease -500 -500\n", 100 + 4 - 130, 100 + 24 - 90},      // held at the bounds' corner
      {"press 30 -10\nmove 200 300\nmove 30 -10\nrelease 30 -10\n", 100, 100},  // back where it began
  };
  Rect bounds{24, 4, 796, 1276};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case opens a fresh window in front, so the script's points start from the same place
    // although earlier windows remain open.
    WindowRef w = Open(Rect{100, 100, 200, 300});
    ASSERT_TRUE(screen_.Script(c.script));
    FlushEvents(everyEvent, 0);  // the last case's mouse-up
    EventRecord e;
    // Asking for mouse-downs alone passes over the activate and update events of the new window.
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    EXPECT_EQ(e.where.h, 130) << "events carry global points";
    DragWindow(w, e.where, &bounds);
    Rect content;
    GetWindowBounds(w, kWindowContentRgn, &content);
    EXPECT_EQ(content.left, c.left);
    EXPECT_EQ(content.top, c.top);
    EXPECT_EQ(content.right - content.left, 200) << "dragging keeps the size";
  }
}

TEST_F(WindowsTest, StillDownFollowsTheScriptUntilTheRelease) {
  WindowRef w = Open(Rect{100, 100, 200, 300});
  SetPortWindowPort(w);
  testsupport::TempDir dir;
  ASSERT_TRUE(screen_.Script("press 10 10\nmove 20 10\nsnapshot " + dir.file("mid.png") +
                             "\nmove 30 10\nrelease 40 10\nkey tab\n"));
  EventRecord e;
  ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
  ASSERT_EQ(e.what, mouseDown);
  std::vector<int> seen;
  // Each call to StillDown lets the script go on to its next move. The press at 10 is already
  // past, so the first look sees 20; the snapshot is taken on the way to 30 without a look of its
  // own.
  while (StillDown()) {
    Point p;
    GetMouse(&p);
    seen.push_back(p.h);
  }
  // The release elsewhere is first a move, so the look before it still
  // finds the button down there.
  EXPECT_EQ(seen, (std::vector<int>{20, 30, 40}));
  EXPECT_FALSE(Button());
  ASSERT_TRUE(WaitNextEvent(mUpMask, &e, 0, nullptr));
  EXPECT_EQ(e.where.h, 140);
  EXPECT_EQ(TBEventScriptRemaining(), 1) << "the key after the release waits for the next event";
  EXPECT_TRUE(testsupport::FileExists(dir.file("mid.png"))) << "a snapshot during a press is taken";
}

TEST_F(WindowsTest, AClickIsAPressAndItsRelease) {
  WindowRef w = Open(Rect{100, 100, 200, 300});
  SetPortWindowPort(w);
  ASSERT_TRUE(screen_.Script("click 7 8\n"));
  EventRecord e;
  // The newly opened window has activate and update events of its own, so they are masked out to
  // leave just the mouse.
  ASSERT_TRUE(WaitNextEvent(everyEvent & ~(activMask | updateMask), &e, 0, nullptr));
  EXPECT_EQ(e.what, mouseDown);
  // The release is at the same point as the press, so no move comes between them and the button is
  // already up at the first look.
  EXPECT_FALSE(StillDown());
  ASSERT_TRUE(WaitNextEvent(everyEvent & ~(activMask | updateMask), &e, 0, nullptr));
  EXPECT_EQ(e.what, mouseUp);
  EXPECT_EQ(e.where.h, 107);
  EXPECT_EQ(e.where.v, 108);
}

TEST_F(WindowsTest, AScriptThatRunsOutTypesEscapeAndSaysSo) {
  Open(Rect{100, 100, 200, 300});
  ASSERT_TRUE(screen_.Script("key return\n"));
  EventRecord e;
  std::vector<uint8_t> keys;
  // A call may return without a key, so the loop counts keys and not calls. The script supplies
  // only Return; the second key is the Escape typed when it runs out.
  while (keys.size() < 2) {
    if (WaitNextEvent(keyDownMask, &e, 0, nullptr)) keys.push_back(uint8_t(e.message & charCodeMask));
  }
  EXPECT_EQ(keys, (std::vector<uint8_t>{kReturnCharCode, kEscapeCharCode}));
  EXPECT_TRUE(TBEventScriptEnded());
}

TEST_F(WindowsTest, ACommandThatCannotBeCarriedOutStopsTheScriptWithItsLine) {
  Open(Rect{100, 100, 200, 300});
  // The click-item line is well formed, so the script is accepted. It fails only when it is
  // carried out, as no dialog with an item 3 is open.
  ASSERT_TRUE(screen_.Script("move 1 1\nclick-item 3\nmove 2 2\n"));
  EventRecord e;
  WaitNextEvent(everyEvent & ~(activMask | updateMask), &e, 0, nullptr);
  WaitNextEvent(everyEvent & ~(activMask | updateMask), &e, 0, nullptr);
  int32_t line = 0;
  char why[200];
  ASSERT_TRUE(TBEventScriptProblem(&line, why, sizeof why));
  EXPECT_EQ(line, 2);
  EXPECT_NE(std::string(why).find("no dialog item 3"), std::string::npos) << why;
  // The move after the failing line is dropped too, so nothing of the script is left to run.
  EXPECT_EQ(TBEventScriptRemaining(), 0);
}

TEST_F(WindowsTest, ASnapshotHoldsTheFrontWindowsContent) {
  testsupport::TempDir dir;
  WindowRef w = Open(Rect{100, 100, 130, 140});
  SetPortWindowPort(w);
  RGBColor teal{0x0000, 0x8080, 0x8080};
  RGBForeColor(&teal);
  // Columns 20 to 22 and rows 10 to 11, so (22, 11) is the last teal pixel and (23, 11) is white.
  Rect r{10, 20, 12, 23};
  PaintRect(&r);
  ASSERT_TRUE(screen_.Script("snapshot " + dir.file("w.png") + "\n"));
  EventRecord e;
  // The snapshot is written while this call runs the script, so the file can only be read
  // afterwards. Whether an event comes back does not matter.
  WaitNextEvent(everyEvent & ~(activMask | updateMask), &e, 0, nullptr);
  int32_t line;
  char why[200];
  EXPECT_FALSE(TBEventScriptProblem(&line, why, sizeof why)) << why;
  testsupport::Picture picture;
  ASSERT_TRUE(testsupport::ReadPng(dir.file("w.png"), &picture));
  // The picture is 40 by 30, the size of the content alone, with no title bar or frame.
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 30);
  EXPECT_EQ(picture.At(20, 10), (testsupport::RGB{0, 0x80, 0x80}));
  EXPECT_EQ(picture.At(22, 11), (testsupport::RGB{0, 0x80, 0x80}));
  EXPECT_EQ(picture.At(23, 11), testsupport::kWhitePixel);
}

TEST_F(WindowsTest, TheDesktopLeavesOutTheMenuBar) {
  Rect desk;
  GetRegionBounds(GetGrayRgn(), &desk);
  EXPECT_EQ(desk.top, kMenuBarHeight);
  EXPECT_EQ(desk.bottom, 800);
  EXPECT_EQ(desk.right, 1280);
}

TEST(Cursor, RemembersWhetherTheArrowIsSet) {
  Cursor arrow;
  GetQDGlobalsArrow(&arrow);
  Cursor other = arrow;
  // Only the hot spot differs from the arrow, so comparing the images alone would take this cursor
  // for the arrow.
  other.hotSpot.h = 5;
  SetCursor(&other);
  EXPECT_FALSE(TBCursorIsArrow());
  SetCursor(&arrow);
  EXPECT_TRUE(TBCursorIsArrow());
  // Moves away from the arrow first, since otherwise InitCursor could do nothing and the check
  // would still pass.
  SetCursor(&other);
  InitCursor();
  EXPECT_TRUE(TBCursorIsArrow());
}

TEST(GestaltAnswers, GiveASystemVersionFromSevenOnAndCanBeChanged) {
  int32_t version = 0;
  ASSERT_EQ(Gestalt(gestaltSystemVersion, &version), noErr);
  EXPECT_GE(version, 0x0700);
  const OSType made = FourCC('t', 's', 't', '1');
  // Starts at -1 to show that an unknown selector writes 0 to the answer as well as returning an
  // error.
  int32_t answer = -1;
  EXPECT_EQ(Gestalt(made, &answer), gestaltUndefSelectorErr);
  EXPECT_EQ(answer, 0);
  // Replacing does not create a selector, and adding does not overwrite one: the refused 8 leaves
  // 7 in place until the 9 replaces it.
  EXPECT_EQ(ReplaceGestaltValue(made, 1), gestaltUndefSelectorErr);
  EXPECT_EQ(NewGestaltValue(made, 7), noErr);
  EXPECT_EQ(NewGestaltValue(made, 8), gestaltDupSelectorErr);
  EXPECT_EQ(ReplaceGestaltValue(made, 9), noErr);
  EXPECT_EQ(Gestalt(made, &answer), noErr);
  EXPECT_EQ(answer, 9);
  // Removes the made-up selector so that it does not stay behind for later tests; the second
  // delete shows that it is gone.
  EXPECT_EQ(DeleteGestaltValue(made), noErr);
  EXPECT_EQ(DeleteGestaltValue(made), gestaltUndefSelectorErr);
}

}  // namespace
