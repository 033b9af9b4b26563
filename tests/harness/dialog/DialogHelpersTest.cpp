// The dialog helpers: placing the template, choosing the window kind,
// numbers in items, the default and cancel items, invalidating an item, and
// the modal step with its title-bar dragging, the caller's filter and the
// host's event hook.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/dialog/DialogHelpers.h"
#include "harness/resources/PluginResources.h"
#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Display.h"
#include "toolbox/core/Gestalt.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"
#include "toolbox/core/FaultInjection.h"

namespace {

using testsupport::P;

constexpr OSType kTemplate = FourCC('D', 'L', 'O', 'G');
constexpr OSType kItemList = FourCC('D', 'I', 'T', 'L');
constexpr OSType kVersion = FourCC('v', 'e', 'r', 's');
constexpr OSType kWindowDefinition = FourCC('W', 'D', 'E', 'F');
constexpr int16_t kID = 3020;

// A 400 by 300 dialog. Items: 1 OK, 2 Cancel, 3 a field, 4 static text, 5 a
// user item, 6 a check box.
std::string Items() {
  // The order of the calls gives the items the numbers the tests use. Each Rect runs top, left,
  // bottom, right, so OK at {260, 300, 280, 380} is 80 wide and 20 high.
  return testsupport::ItemList()
      .Button(Rect{260, 300, 280, 380}, "OK")
      .Button(Rect{260, 200, 280, 280}, "Cancel")
      .Edit(Rect{20, 20, 36, 80}, "")
      .Static(Rect{50, 20, 66, 160}, "label")
      .User(Rect{100, 20, 200, 120})
      .Item(ctrlItem + chkCtrl, Rect{220, 20, 236, 160}, "check")
      .Bytes();
}

testsupport::ResourceBytes Template(int16_t procID = dBoxProc) {
  // The bounds are 460 - 60 = 400 wide and 350 - 50 = 300 high, at a place other than the centred
  // one, so a window found at 440, 180 must have been moved by the helper.
  return {kTemplate, kID, testsupport::TemplateBytes(Rect{50, 60, 350, 460}, procID, kID)};
}

testsupport::ResourceBytes VersionNumbered(int16_t number) {
  std::string bytes(6, '\0');
  std::memcpy(&bytes[0], &number, sizeof number);  // the machine's byte order, as it is read
  return {kVersion, 2, bytes};
}

Rect ContentOf(DialogPtr d) {
  Rect r;
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &r);
  return r;
}

// A window without a title bar has an empty drag region, so the region's bounds tell the two kinds
// of window apart.
bool HasTitleBar(DialogPtr d) {
  Rect r;
  GetWindowBounds(GetDialogWindow(d), kWindowDragRgn, &r);
  return !EmptyRect(&r);
}

// The block starts zeroed, so fields other than the bounds are 0 until a test sets them. The
// caller owns the handle and must dispose of it.
DialogTHndl NewTemplate(Rect bounds) {
  auto h = reinterpret_cast<DialogTHndl>(NewHandleClear(sizeof(DialogTemplate)));
  (**h).boundsRect = bounds;
  return h;
}

// The expected left is (screen width - width) / 2. The expected top is (screen height - 20 -
// height) / 3 + 20, with 20 for the menu bar: for 800 and 300 that is 480 / 3 + 20 = 180. An
// oversized dialog gets a negative place rather than one held at the edge, as 1280 - 1300 = -20
// gives -10.
TEST(CenterDialog, CentresAcrossAndPutsTheWindowAThirdDownBelowTheMenuBar) {
  struct Case {
    int16_t screenW, screenH;
    Rect bounds;
    int16_t left, top;
  };
  const Case cases[] = {
      {1280, 800, {0, 0, 300, 400}, 440, 180}, {1280, 800, {50, 60, 350, 460}, 440, 180},  // from anywhere
      {1280, 800, {0, 0, 301, 401}, 439, 179},                                             // halves and thirds truncate
      {1024, 768, {0, 0, 394, 730}, 147, 138}, {1280, 800, {0, 0, 100, 1300}, -10, 246},   // wider than the screen
      {1280, 800, {0, 0, 901, 100}, 590, -20},  // -121 / 3 is -40, toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << " bounds " << c.bounds.right - c.bounds.left
                                    << "x" << c.bounds.bottom - c.bounds.top);
    // The screen must exist before CenterDialog measures it, and it goes at the end of each pass
    // so that the next case can set up its own size.
    testsupport::HeadlessScreen screen(c.screenW, c.screenH);
    DialogTHndl t = NewTemplate(c.bounds);
    CenterDialog(t);
    const Rect& r = (**t).boundsRect;
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, c.bounds.right - c.bounds.left);
    EXPECT_EQ(r.bottom - r.top, c.bounds.bottom - c.bounds.top);
    DisposeHandle(reinterpret_cast<Handle>(t));
  }
}

// Gestalt values outlive a single test, so the system version is read before the body changes or
// deletes it and put back afterwards.
class SystemVersion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Gestalt(gestaltSystemVersion, &saved_), noErr); }
  void TearDown() override { SetGestaltValue(gestaltSystemVersion, saved_); }
  int32_t saved_ = 0;
};

TEST_F(SystemVersion, OnlyASystemOlderThanSevenChangesTheKind) {
  struct Case {
    int32_t version;  // 0: Gestalt has no answer
    OSType signature;
    bool definition;  // the host's window definition is there
    int16_t kind;
  };
  const Case cases[] = {
      {0x1049, FourCC('8', 'B', 'I', 'M'), true, movableDBoxProc},
      {0x0700, FourCC('8', 'B', 'I', 'M'), true, movableDBoxProc},
      {0, FourCC('8', 'B', 'I', 'M'), true, movableDBoxProc},  // 7.0 is assumed
      {0x0607, FourCC('8', 'B', 'I', 'M'), true, kHostMovableModalKind},
      {0x0607, FourCC('8', 'B', 'I', 'M'), false, kPlainModalKind},
      {0x0607, FourCC('X', 'Y', 'Z', 'W'), true, kPlainModalKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " definition " << c.definition);
    if (c.version)
      SetGestaltValue(gestaltSystemVersion, c.version);
    else
      DeleteGestaltValue(gestaltSystemVersion);
    // The window definition is held by the pass of the loop, so a case that wants none does not
    // find the one an earlier case installed.
    std::unique_ptr<testsupport::ResourceSet> definition;
    if (c.definition)
      definition = std::make_unique<testsupport::ResourceSet>(
          std::vector<testsupport::ResourceBytes>{{kWindowDefinition, 128, "code"}});
    DialogTHndl t = NewTemplate(Rect{0, 0, 10, 10});
    (**t).procID = movableDBoxProc;
    // The template asks for movableDBoxProc, and versions from 0x0700 up leave that alone. At
    // 0x0607 the kind becomes the host's own only if both the signature matches and the definition
    // can be found; if either is lacking it falls back to the plain modal kind.
    SetUpMoveableModal(t, c.signature);
    EXPECT_EQ((**t).procID, c.kind);
    DisposeHandle(reinterpret_cast<Handle>(t));
  }
}

// The fixture gives each test a screen, the template with its items, and a version resource. Open
// stores the dialog in dialog_, Step runs one modal step on it, and TearDown disposes of it before
// counting blocks. Members are built in the order of declaration, so the screen is there before
// the resources.
class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both resources are loaded before the count is taken. They stay loaded after a dialog has
    // been opened from them, and would otherwise look like blocks left behind.
    GetResource(kTemplate, kID);
    GetResource(kItemList, kID);
    liveBlocks_ = TBLiveBlockCount();
  }
  void TearDown() override {
    if (dialog_) DisposeDialog(dialog_);
    EXPECT_EQ(TBLiveBlockCount(), liveBlocks_) << "a block was left behind";
  }
  DialogPtr Open() {
    // The window pointer -1 asks for a place in front of all other windows. The check below does
    // not stop the test, so a caller that goes on to use the dialog needs its own ASSERT.
    dialog_ = GetNewMooDialog(kID, nullptr, reinterpret_cast<WindowPtr>(-1));
    EXPECT_NE(dialog_, nullptr);
    return dialog_;
  }
  // The script is queued first because the modal step reads its events from there; it has to
  // contain something that ends the step, such as a key or a click on an item. The item starts at
  // -1, which is no item number, so a step that sets nothing is noticed.
  int16_t Step(const std::string& script, ImageInfo* info = nullptr, ModalFilterUPP filter = nullptr) {
    EXPECT_TRUE(screen_.Script(script));
    int16_t item = -1;
    MooModalDialog(info, dialog_, filter, &item);
    return item;
  }

  testsupport::HeadlessScreen screen_{1280, 800};
  testsupport::ResourceSet resources_{{Template(), {kItemList, kID, Items()}, VersionNumbered(0x0100)}};
  DialogPtr dialog_ = nullptr;

 private:
  long liveBlocks_ = 0;
};

TEST_F(HelpersTest, OpensTheTemplateCentredOnTheMainScreenAsAMovableModalDialog) {
  DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  // On the 1280 by 800 screen the left is (1280 - 400) / 2 = 440 and the top (800 - 20 - 300) / 3
  // + 20 = 180. Adding the size gives 840 and 480, so the window was moved without being resized.
  Rect content = ContentOf(d);
  EXPECT_EQ(content.left, 440);
  EXPECT_EQ(content.top, 180);
  EXPECT_EQ(content.right, 840);
  EXPECT_EQ(content.bottom, 480);
  EXPECT_TRUE(HasTitleBar(d));
  EXPECT_EQ(FrontWindow(), GetDialogWindow(d));
  // The template stays loaded with the kind and place it was given.
  auto t = reinterpret_cast<DialogTHndl>(GetResource(kTemplate, kID));
  EXPECT_EQ((**t).procID, kMovableModalKind);
  EXPECT_EQ((**t).boundsRect.left, 440);
}

TEST_F(HelpersTest, AVersionOfSevenAsksForAPlainModalDialog) {
  // This set carries a version resource with the same type and number as the fixture's 0x0100. The
  // expected plain kind depends on the later set being the one that is found.
  testsupport::ResourceSet seven({VersionNumbered(0x0700)});
  DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(HasTitleBar(d));
  EXPECT_EQ((**reinterpret_cast<DialogTHndl>(GetResource(kTemplate, kID))).procID, kPlainModalKind);
}

TEST_F(HelpersTest, AMissingTemplateOpensNothing) {
  // dialog_ is not assigned here and stays null, so TearDown has nothing to dispose of and its
  // block count also covers the failed open.
  EXPECT_EQ(GetNewMooDialog(kID + 1, nullptr, reinterpret_cast<WindowPtr>(-1)), nullptr);
}

TEST_F(HelpersTest, SetDNumWritesDecimalTextAndGetDNumReadsItBack) {
  DialogPtr d = Open();
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {{255, "255"}, {-5, "-5"}, {0, "0"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  // The handle GetDialogItem returns is a text handle for items 3 and 4 but a control for item 6,
  // so the check box needs GetControlTitle. The two int32_t limits show that the sign and all ten
  // digits survive the round trip.
  for (int16_t item : {3, 4, 6}) {  // a field, static text, a check box's title
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "item " << item << " value " << c.value);
      SetDNum(d, item, c.value);
      DialogItemType type;
      Handle h;
      Rect r;
      GetDialogItem(d, item, &type, &h, &r);
      Str255 text;
      if (item == 6)
        GetControlTitle(reinterpret_cast<ControlRef>(h), text);
      else
        GetDialogItemText(h, text);
      // A Str255 holds its length in the first byte and the characters after it, with no
      // terminating zero to rely on.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
      EXPECT_EQ(GetDNum(d, item), c.value);
    }
  }
}

TEST_F(HelpersTest, GetDNumReadsEmptyTextAsZeroAndTakesASign) {
  DialogPtr d = Open();
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(d, 3, &type, &h, &r);
  const std::pair<const char*, int32_t> cases[] = {{"", 0}, {"+7", 7}, {"-12", -12}, {"007", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // The text is set directly because SetDNum would not produce these forms. A leading zero does
    // not change the base: "007" is 7.
    SetDialogItemText(h, testsupport::Pascal(c.first));
    EXPECT_EQ(GetDNum(d, 3), c.second);
  }
}

TEST_F(HelpersTest, GetDRectGivesTheItemsRectangle) {
  DialogPtr d = Open();
  Rect r;
  GetDRect(d, 5, &r);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.right, 120);
}

TEST_F(HelpersTest, OutlineButtonMakesTheDefaultItemAndItemTwoTheCancelItem) {
  // Only the default item is passed; the cancel item 2 is expected to be set along with it. The
  // steps below then show that the keys follow both settings.
  OutlineButton(Open(), 1);
  EXPECT_EQ(GetDialogDefaultItem(dialog_), 1);
  EXPECT_EQ(GetDialogCancelItem(dialog_), 2);
  EXPECT_EQ(Step("key return\n"), 1);
  EXPECT_EQ(Step("key enter\n"), 1);
  EXPECT_EQ(Step("key escape\n"), 2);
  EXPECT_EQ(Step("key cmd-period\n"), 2);
}

int gDrawn = 0;
void CountDrawing(DialogRef, DialogItemIndex) { ++gDrawn; }

TEST_F(HelpersTest, InvalItemHasTheUserItemDrawnInTheNextUpdateAndKeepsThePort) {
  DialogPtr d = Open();
  OutlineButton(d, 1);
  Rect r;
  GetDRect(d, 5, &r);
  SetDialogItem(d, 5, userItem, reinterpret_cast<Handle>(NewUserItemUPP(CountDrawing)), &r);
  // This first step uses up the update that the newly opened window still has pending. The counter
  // is cleared after it, so the single drawing counted later comes from InvalItem.
  EXPECT_EQ(Step("key return\n"), 1);
  gDrawn = 0;
  GWorldPtr world;
  Rect small{0, 0, 2, 2};
  ASSERT_EQ(NewGWorld(&world, 32, &small, nullptr, nullptr, 0), noErr);
  // An offscreen world is made the current port, which differs from the dialog's, so an InvalItem
  // that switched ports without switching back would be caught.
  SetGWorld(world, nullptr);
  InvalItem(d, 5);
  GrafPtr port;
  GetPort(&port);
  EXPECT_EQ(port, world);
  EXPECT_EQ(gDrawn, 0) << "nothing is drawn before the update";
  EXPECT_EQ(Step("key return\n"), 1);
  EXPECT_EQ(gDrawn, 1);
  // The world is still the current port and must be replaced before it is disposed of, or the port
  // would refer to freed memory.
  SetPortDialogPort(d);
  DisposeGWorld(world);
}

TEST_F(HelpersTest, AClickInTheTitleBarDragsTheWindowAndReachesNoItem) {
  DialogPtr d = Open();
  OutlineButton(d, 1);
  struct Case {
    const char* script;
    int16_t left, top;
  };
  // Script points are relative to the window's content, so y = -10 lies in the title bar. From
  // 200, -10 to 250, 20 moves the window by 50 and 30, from 440, 180 to 490, 210. The second case
  // starts from there: the press is at screen y 210 - 10 = 200, the release is held at 20 + 4 =
  // 24, and the top ends at 210 - 176 = 34.
  const Case cases[] = {
      {"press 200 -10\nmove 230 5\nrelease 250 20\nclick-item 1\n", 490, 210},
      // Held 4 pixels inside the desktop, which starts below the menu bar.
      {"press 200 -10\nrelease 200 -400\nclick-item 1\n", 490, 210 - (200 - 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Step(c.script), 1) << "the only item hit is the click on OK";
    Rect content = ContentOf(d);
    EXPECT_EQ(content.left, c.left);
    EXPECT_EQ(content.top, c.top);
  }
}

struct SeenEvent {
  EventKind what;
  uintptr_t message;
};
std::vector<SeenEvent> gSeen;
// The hook stands in for the host. BeginUpdate and EndUpdate clear the window's update region;
// without them the same update would be reported again and again.
void RecordingHook(void* event) {
  auto* e = static_cast<EventRecord*>(event);
  gSeen.push_back({e->what, e->message});
  if (e->what == updateEvt) {
    BeginUpdate(reinterpret_cast<WindowRef>(e->message));
    EndUpdate(reinterpret_cast<WindowRef>(e->message));
  }
}

bool Saw(EventKind what, WindowRef window) {
  for (const SeenEvent& e : gSeen)
    if (e.what == what && e.message == reinterpret_cast<uintptr_t>(window)) return true;
  return false;
}

TEST_F(HelpersTest, TheHostsHookReceivesItsWindowsUpdatesActivationsAndIdleTime) {
  // The document is opened before the dialog so that the dialog's arrival deactivates it. It ends
  // at x = 300 and the dialog starts at 440, so no part of it is covered and its updates can
  // arrive.
  Rect hostBounds{100, 20, 300, 300};
  WindowRef host = NewCWindow(nullptr, &hostBounds, testsupport::Pascal("Document"), true, documentProc,
                              reinterpret_cast<WindowRef>(-1), false, nullptr);
  ASSERT_NE(host, nullptr);
  DialogPtr d = Open();
  OutlineButton(d, 1);
  FilterRecord record{};
  record.processEvent = RecordingHook;
  ImageInfo info{};
  info.filterRecord = &record;

  gSeen.clear();
  EXPECT_EQ(Step("move 0 0\nmove 0 0\nkey return\n", &info), 1);
  EXPECT_TRUE(Saw(activateEvt, host)) << "the document was deactivated by the dialog";
  EXPECT_TRUE(Saw(updateEvt, host));
  EXPECT_TRUE(Saw(nullEvent, nullptr));
  EXPECT_FALSE(Saw(updateEvt, GetDialogWindow(d))) << "the dialog's own update is the Dialog Manager's";
  EXPECT_FALSE(Saw(activateEvt, GetDialogWindow(d)));

  gSeen.clear();
  Rect part{10, 10, 50, 50};
  InvalWindowRect(host, &part);
  EXPECT_EQ(Step("key return\n", &info), 1);
  EXPECT_TRUE(Saw(updateEvt, host)) << "an update while the dialog is open";
  Rect update;
  GetWindowBounds(host, kWindowUpdateRgn, &update);
  // The region is empty only because the hook answered the update with BeginUpdate and EndUpdate.
  EXPECT_TRUE(EmptyRect(&update));
  // The window was made after the fixture took its block count, so it has to go before TearDown
  // compares.
  DisposeWindow(host);
}

int gMarker = 0;
int gOther = 0;
bool gFilterSawOwnRefCon = false;
// Three paths are covered: x is claimed with item 99, a number the dialog does not have; y changes
// the reference value but is passed on; other events are passed on untouched. The addresses of
// gMarker and gOther serve merely as two distinct values to recognise.
Boolean ClaimingFilter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
  WindowRef w = GetDialogWindow(d);
  gFilterSawOwnRefCon = gFilterSawOwnRefCon || GetWRefCon(w) == &gMarker || GetWRefCon(w) == &gOther;
  if (e->what == keyDown && (e->message & charCodeMask) == 'x') {
    *item = 99;
    return true;
  }
  if (e->what == keyDown && (e->message & charCodeMask) == 'y') SetWRefCon(w, &gOther);
  return false;
}

TEST_F(HelpersTest, TheCallersFilterSeesTheWindowsOwnReferenceValueAndMayTakeTheEvent) {
  DialogPtr d = Open();
  OutlineButton(d, 1);
  SetWRefCon(GetDialogWindow(d), &gMarker);
  gFilterSawOwnRefCon = false;
  EXPECT_EQ(Step("type x\n", nullptr, ClaimingFilter), 99);
  EXPECT_TRUE(gFilterSawOwnRefCon);
  EXPECT_EQ(GetWRefCon(GetDialogWindow(d)), &gMarker);
  EXPECT_EQ(Step("type y\n", nullptr, ClaimingFilter), 3) << "y is typed into the field";
  EXPECT_EQ(Step("key return\n", nullptr, ClaimingFilter), 1);
  // The step may not simply put back the value it found at its start: the filter changed it to
  // &gOther during the y step, and that has to last through the following step as well.
  EXPECT_EQ(GetWRefCon(GetDialogWindow(d)), &gOther) << "what the filter set is kept";
}

// The threshold dialog's template, as the module carries it.
TEST(ContourDialogTemplate, HasTheItemsTheThresholdDialogAddressesByNumber) {
  testsupport::HeadlessScreen screen(1024, 768);
  ASSERT_GT(_OpenPluginResources(), 0);
  DialogPtr d = GetNewMooDialog(1020, nullptr, reinterpret_cast<WindowPtr>(-1));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CountDITL(d), 24);
  auto type = [d](int16_t item) {
    DialogItemType t;
    Handle h;
    Rect r;
    GetDialogItem(d, item, &t, &h, &r);
    return t;
  };
  auto rect = [d](int16_t item) {
    Rect r;
    GetDRect(d, item, &r);
    return r;
  };
  // Comparing the whole type also shows that the itemDisable bit is clear, so these items report
  // clicks. For items 15 and 19 further down the bit is masked off and either setting passes.
  for (int16_t item : {1, 2, 23, 24}) EXPECT_EQ(type(item), ctrlItem + btnCtrl) << item;
  for (int16_t item = 3; item <= 6; ++item) EXPECT_EQ(type(item), editText) << item;
  for (int16_t item : {11, 12, 13, 14, 20, 21}) EXPECT_EQ(type(item), userItem) << item << " reports clicks";
  for (int16_t item : {15, 19}) EXPECT_EQ(type(item) & ~itemDisable, userItem) << item;

  const Rect hist = rect(15);
  // The histogram needs a pixel column for each of the 256 levels, 0 to 255. The strips below must
  // reach 10 pixels beyond the first and last of those columns.
  EXPECT_GE(hist.right - hist.left, 256);
  for (int16_t strip = 11; strip <= 14; ++strip) {
    SCOPED_TRACE(strip);
    const Rect s = rect(strip);
    EXPECT_GT(s.top, hist.bottom) << "the pixel row at hist.bottom is the histogram's";
    EXPECT_LE(s.left, hist.left - 10) << "an arrow at level 0 and its erasing fit";
    EXPECT_GE(s.right, hist.left + 255 + 10);
    EXPECT_EQ(s.bottom - s.top, rect(11).bottom - rect(11).top);
  }
  const Rect preview = rect(19);
  EXPECT_EQ(rect(20).top, preview.top);
  EXPECT_EQ(rect(20).bottom, preview.bottom);
  EXPECT_EQ(rect(21).left, preview.left);
  EXPECT_EQ(rect(21).right, preview.right);
  Rect port;
  GetWindowPortBounds(GetDialogWindow(d), &port);
  for (int16_t item = 1; item <= 24; ++item) {
    Rect r = rect(item), inside;
    // Clipping to the port leaves a rectangle unchanged only if it lies wholly inside, so equality
    // is the containment test.
    SectRect(&r, &port, &inside);
    EXPECT_TRUE(EqualRect(&r, &inside)) << "item " << item << " lies inside the window";
  }
  Rect content = ContentOf(d);
  EXPECT_EQ(content.left, (1024 - (port.right - port.left)) / 2);
  EXPECT_TRUE(HasTitleBar(d));
  DisposeDialog(d);
}

}  // namespace
