// The Dialog Manager driven by event scripts: a dialog from its template,
// modal steps for keys, typing, Tab, clicks on buttons and items, user item
// drawing, scroll bar tracking, and the pixels of a drawn dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Dialogs.h"
#include "toolbox/gui/Display.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"
#include "toolbox/core/FaultInjection.h"

namespace {

using testsupport::P;

constexpr OSType kTemplate = FourCC('D', 'L', 'O', 'G');
constexpr OSType kItemList = FourCC('D', 'I', 'T', 'L');
// Both resources in the test's set carry this number, the template and the item list.
constexpr int16_t kDialogID = 3001;

// Items: 1 OK, 2 Cancel, 3 and 4 fields, 5 static text, 6 an enabled user
// item, 7 a disabled one.
std::string TestItems() {
  // Items are numbered from 1 in the order they are added, so inserting one shifts the numbers
  // used in the scripts below. A Rect is top, left, bottom, right: OK is 60 wide and 20 high.
  return testsupport::ItemList()
      .Button(Rect{100, 200, 120, 260}, "OK")
      .Button(Rect{100, 120, 120, 180}, "Cancel")
      .Edit(Rect{20, 20, 36, 80}, "12")
      .Edit(Rect{20, 100, 36, 160}, "345")
      .Static(Rect{50, 20, 66, 160}, "A label")
      .User(Rect{70, 20, 90, 60})
      .User(Rect{70, 80, 90, 120}, false)
      .Bytes();
}

// Goes by way of the item's handle, which for a field leads to its text, and turns the Pascal
// string into a std::string.
std::string Text(DialogRef d, DialogItemIndex item) {
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(d, item, &type, &h, &r);
  Str255 s;
  GetDialogItemText(h, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Opens the test dialog in front on a screen without hardware. The screen and the resource set are
// members, so they exist before SetUp makes the dialog and outlast its disposal in TearDown. Tests
// feed scripted events through Step and check which item ModalDialog reports.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resources stay loaded until their set closes, after the count.
    GetResource(kTemplate, kDialogID);
    GetResource(kItemList, kDialogID);
    // Taken after both resources are loaded and before the dialog exists, so that the difference
    // in TearDown is the dialog's alone.
    liveBlocks_ = TBLiveBlockCount();
    dialog_ = GetNewDialog(kDialogID, nullptr, kFirstWindowOfClass);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    DisposeDialog(dialog_);
    EXPECT_EQ(TBLiveBlockCount(), liveBlocks_) << "the dialog left a block behind";
  }
  // One modal step after the script.
  DialogItemIndex Step(const std::string& script, ModalFilterUPP filter = nullptr) {
    // An empty script adds no events: the step then goes on with those left over from the script
    // before.
    EXPECT_TRUE(screen_.Script(script));
    // No item has this number, so a step that reports nothing cannot pass for a hit.
    DialogItemIndex item = -1;
    ModalDialog(filter, &item);
    return item;
  }
  void DefaultAndCancel() {
    SetDialogDefaultItem(dialog_, 1);
    SetDialogCancelItem(dialog_, 2);
  }

  testsupport::HeadlessScreen screen_{1024, 768};
  testsupport::ResourceSet resources_{
      {{kTemplate, kDialogID, testsupport::TemplateBytes(Rect{100, 100, 230, 380}, movableDBoxProc, kDialogID)},
       {kItemList, kDialogID, TestItems()}}};
  DialogRef dialog_ = nullptr;

 private:
  long liveBlocks_ = 0;
};

TEST_F(DialogsTest, IsMadeFromItsTemplateWithItsItemsAndTheFirstFieldSelected) {
  WindowRef w = GetDialogWindow(dialog_);
  Rect content;
  GetWindowBounds(w, kWindowContentRgn, &content);
  EXPECT_EQ(content.left, 100);
  EXPECT_EQ(content.top, 100);
  EXPECT_EQ(content.right, 380);
  EXPECT_EQ(FrontWindow(), w);
  EXPECT_EQ(GetDialogFromWindow(w), dialog_);
  EXPECT_EQ(CountDITL(dialog_), 7);

  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(dialog_, 1, &type, &h, &r);
  EXPECT_EQ(type, ctrlItem + btnCtrl);
  Str255 title;
  // For a button the item's handle is the control itself, hence the cast.
  GetControlTitle(reinterpret_cast<ControlRef>(h), title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "OK");
  GetDialogItem(dialog_, 4, &type, &h, &r);
  EXPECT_EQ(type, editText);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(Text(dialog_, 4), "345");
  GetDialogItem(dialog_, 7, &type, &h, &r);
  EXPECT_EQ(type, userItem + itemDisable);
  // There are seven items. Asking for an eighth must overwrite the type left from item 7 with 0
  // and give a null handle.
  GetDialogItem(dialog_, 8, &type, &h, &r);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(h, nullptr);

  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog_), 3);
  TEHandle te = GetDialogTextEditHandle(dialog_);
  EXPECT_EQ((**te).selStart, 0);
  // Both characters of "12" are selected, so the first key typed replaces them.
  EXPECT_EQ((**te).selEnd, 2);
}

TEST_F(DialogsTest, TheStandardFilterMapsReturnAndEnterToTheDefaultItemAndEscapeAndCommandPeriodToCancel) {
  DefaultAndCancel();
  struct Case {
    const char* key;
    DialogItemIndex item;
  };
  const Case cases[] = {{"return", 1}, {"enter", 1}, {"escape", 2}, {"cmd-period", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Step(std::string("key ") + c.key + "\n"), c.item);
    // The field's whole text is selected, so a key passed on to it would have replaced the "12".
    EXPECT_EQ(Text(dialog_, 3), "12") << "the key did not reach the field";
  }
}

TEST_F(DialogsTest, WithoutADefaultItemReturnIsAKeystrokeOfTheField) {
  // The key counts as a hit in the field with the focus, but the text stays as it was.
  EXPECT_EQ(Step("key return\n"), 3);
  EXPECT_EQ(Text(dialog_, 3), "12");
}

TEST_F(DialogsTest, TypingReplacesTheSelectionAndReportsTheFieldForEveryKey) {
  // A step ends at the first key the field takes, so the '5' stays queued for the next step.
  EXPECT_EQ(Step("type 75\n"), 3);
  EXPECT_EQ(Text(dialog_, 3), "7") << "the whole text was selected";
  EXPECT_EQ(Step(""), 3) << "the second key is the next step's";
  EXPECT_EQ(Text(dialog_, 3), "75");
  EXPECT_EQ(Step("key backspace\n"), 3);
  EXPECT_EQ(Text(dialog_, 3), "7");
  // Each of the three steps found a key waiting, so none has yet looked past the end of the
  // script.
  EXPECT_FALSE(TBEventScriptEnded());
}

TEST_F(DialogsTest, TabMovesToTheNextFieldWithItsWholeTextSelectedAndWrapsAround) {
  // Tab moves the focus without ending the step; the click on item 6 gives ModalDialog something
  // to return.
  EXPECT_EQ(Step("key tab\nclick-item 6\n"), 6) << "Tab itself is no item hit";
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog_), 4);
  TEHandle te = GetDialogTextEditHandle(dialog_);
  EXPECT_EQ((**te).selStart, 0);
  EXPECT_EQ((**te).selEnd, 3);
  EXPECT_EQ(Step("type 9\n"), 4);
  EXPECT_EQ(Text(dialog_, 4), "9");
  EXPECT_EQ(Text(dialog_, 3), "12");
  // Item 4 is the last field, so Tab goes back to item 3, where the '0' replaces the selected
  // "12".
  EXPECT_EQ(Step("key tab\ntype 0\n"), 3);
  EXPECT_EQ(Text(dialog_, 3), "0");
}

TEST_F(DialogsTest, ClicksReportEnabledItemsAndButtonsReleasedInside) {
  DefaultAndCancel();
  struct Case {
    // Where the first action reports nothing, the script adds a click or key that does, and that
    // one ends the step.
    const char* script;
    DialogItemIndex item;
  };
  const Case cases[] = {
      {"click-item 1\n", 1},
      {"click-item 5\n", 5},
      {"click-item 6\n", 6},
      {"click-item 7\nclick-item 2\n", 2},                          // a disabled item reports nothing
      {"press-item 1 5 5\nrelease-item 1 -40 5\nkey return\n", 1},  // let go outside the button
      {"click 270 5\nkey enter\n", 1},                              // outside every item
      {"click-item 4\n", 4},
  };
  // The cases share one dialog and run in order. The click on item 4 comes last because the focus
  // check after the loop depends on it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Step(c.script), c.item);
  }
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog_), 4) << "a click in a field moves the insertion point there";
}

TEST_F(DialogsTest, AScriptThatRunsOutClosesTheDialogWithItsCancelItem) {
  DefaultAndCancel();
  EXPECT_EQ(Step("type 4\n"), 3);
  // The '4' has been used up, so this step finds no event at all and returns the cancel item
  // instead of waiting for ever.
  EXPECT_EQ(Step(""), 2);
  EXPECT_TRUE(TBEventScriptEnded());
}

TEST_F(DialogsTest, WithNoDisplayAModalStepEndsAtOnceWithTheCancelItem) {
  DefaultAndCancel();
  TBUseNoDisplay();
  DialogItemIndex item = -1;
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 2);
}

// The drawing routine is a plain function that receives just the dialog and the item, so it leaves
// its results in these variables for the test to read.
int gDrawCalls = 0;
DialogItemIndex gDrawnItem = 0;
void CountDrawing(DialogRef, DialogItemIndex item) {
  ++gDrawCalls;
  gDrawnItem = item;
}

TEST_F(DialogsTest, AnInvalidatedUserItemIsDrawnByItsRoutineInTheNextUpdate) {
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(dialog_, 6, &type, &h, &r);
  // A user item's handle slot carries its drawing routine. The type and rectangle just read are
  // passed back unchanged.
  SetDialogItem(dialog_, 6, type, reinterpret_cast<Handle>(NewUserItemUPP(CountDrawing)), &r);
  DefaultAndCancel();
  EXPECT_EQ(Step("key return\n"), 1);  // the dialog's first update draws everything
  // Forgets the call made by the first update, so that later counts belong to the invalidated
  // areas.
  gDrawCalls = 0;
  // Lies at 100 to 110 down and 10 to 20 across, clear of item 6 at 70 to 90 down and 20 to 60
  // across.
  Rect elsewhere{100, 10, 110, 20};
  InvalWindowRect(GetDialogWindow(dialog_), &elsewhere);
  EXPECT_EQ(Step("key return\n"), 1);
  EXPECT_EQ(gDrawCalls, 0) << "an update elsewhere leaves the item alone";
  InvalWindowRect(GetDialogWindow(dialog_), &r);
  EXPECT_EQ(Step("key return\n"), 1);
  EXPECT_EQ(gDrawCalls, 1);
  EXPECT_EQ(gDrawnItem, 6);
}

TEST_F(DialogsTest, SettingAFieldsTextPutsTheInsertionPointAfterIt) {
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(dialog_, 3, &type, &h, &r);
  SetDialogItemText(h, testsupport::Pascal("255"));
  EXPECT_EQ(Text(dialog_, 3), "255");
  TEHandle te = GetDialogTextEditHandle(dialog_);
  // The insertion point stands after the three characters with nothing selected, so the '1' typed
  // next is added and gives "2551".
  EXPECT_EQ((**te).selStart, 3);
  EXPECT_EQ((**te).selEnd, 3);
  EXPECT_EQ(Step("type 1\n"), 3);
  EXPECT_EQ(Text(dialog_, 3), "2551");
  // The end 32767 is cut to the length of "345", which leaves characters 1 to 3 selected.
  SelectDialogItemText(dialog_, 4, 1, 32767);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog_), 4);
  // The handle fetched while item 3 had the focus is used again here: one edit record serves
  // whichever field is active.
  EXPECT_EQ((**te).selStart, 1);
  EXPECT_EQ((**te).selEnd, 3);
}

TEST_F(DialogsTest, ADrawnDialogShowsItsButtonsDefaultOutlineAndFieldFrames) {
  testsupport::TempDir dir;
  DefaultAndCancel();
  // The snapshot is no item hit, so Escape follows to end the step with the cancel item.
  EXPECT_EQ(Step("snapshot " + dir.file("d.png") + "\nkey escape\n"), 2);
  testsupport::Picture shot;
  ASSERT_TRUE(testsupport::ReadPng(dir.file("d.png"), &shot));
  // The picture is the dialog's content, 380 - 100 wide and 230 - 100 high, so its pixels can be
  // named in the dialog's own coordinates.
  EXPECT_EQ(shot.width, 280);
  EXPECT_EQ(shot.height, 130);
  // OK at 200..259 x 100..119: its top edge, the heavy outline 4 pixels
  // outside, and white between the two.
  EXPECT_EQ(shot.At(230, 100), testsupport::kBlackPixel);
  EXPECT_EQ(shot.At(230, 96), testsupport::kBlackPixel);
  // Row 96 is the outline's first and row 98 its last, which makes it 3 pixels thick with the
  // single white row 99 before the button.
  EXPECT_EQ(shot.At(230, 98), testsupport::kBlackPixel);
  EXPECT_EQ(shot.At(230, 99), testsupport::kWhitePixel);
  // Cancel has no outline.
  EXPECT_EQ(shot.At(150, 100), testsupport::kBlackPixel);
  EXPECT_EQ(shot.At(150, 96), testsupport::kWhitePixel);
  // A field's frame lies 3 pixels outside its rectangle.
  EXPECT_EQ(shot.At(50, 17), testsupport::kBlackPixel);
  // The left side follows the same rule as the top: 20 - 3 = 17.
  EXPECT_EQ(shot.At(17, 28), testsupport::kBlackPixel);
  // Item 4's frame has its top at row 17 as well, so white at row 18 shows a frame one pixel
  // thick.
  EXPECT_EQ(shot.At(130, 18), testsupport::kWhitePixel);
}

// A scroll bar over user item 2 of its own dialog: 16 wide and 100 high, so
// arrows of 16, a track of 68 and a thumb of 16 with 52 pixels of travel.
class ScrollBarTest : public ::testing::Test {
 protected:
  // The user item covers the same rectangle as the control, so a press on the bar makes
  // ModalDialog return item 2, and the test then tracks the bar itself.
  void SetUp() override {
    Rect bounds{100, 100, 220, 300};
    Handle items = NewHandle(0);
    std::string bytes = testsupport::ItemList().Button(Rect{80, 20, 100, 80}, "OK").User(kBar).Bytes();
    SetHandleSize(items, Size(bytes.size()));
    std::memcpy(*items, bytes.data(), bytes.size());
    dialog_ = NewDialog(nullptr, &bounds, testsupport::Pascal("Bar"), true, movableDBoxProc, kFirstWindowOfClass, false,
                        nullptr, items);
    // The list is disposed of as soon as the dialog is made, so the dialog cannot go on relying on
    // this handle.
    DisposeHandle(items);
    ASSERT_NE(dialog_, nullptr);
    // Value 3 in a range of 0 to 10; the expected thumb positions below are worked out from these.
    bar_ = NewControl(GetDialogWindow(dialog_), &kBar, P("\x00"), true, 3, 0, 10, scrollBarProc, nullptr);
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override { DisposeDialog(dialog_); }

  // The step that the dialog's code takes for a hit in item 2.
  ControlPartCode Track(const std::string& script) {
    EXPECT_TRUE(screen_.Script(script));
    DialogItemIndex item = 0;
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, 2);
    // GetMouse answers in the coordinates of the current port, and TrackControl needs the point in
    // those of the bar's window.
    SetPortDialogPort(dialog_);
    Point where;
    GetMouse(&where);
    // ModalDialog returned at the press, so the moves and the release are still queued for
    // TrackControl to follow.
    return TrackControl(bar_, where, nullptr);
  }

  // Top 10, left 150, bottom 110, right 166.
  static constexpr Rect kBar = {10, 150, 110, 166};
  testsupport::HeadlessScreen screen_;
  DialogRef dialog_ = nullptr;
  ControlRef bar_ = nullptr;
};

TEST_F(ScrollBarTest, TrackingReportsThePartClickedAndOnlyTheThumbChangesTheValue) {
  struct Case {
    // Positions are across, then down, from the item's top left corner: "8 95" is the middle of
    // the width and 5 pixels above the bottom, in the lower arrow.
    const char* script;
    ControlPartCode part;
    int16_t value;
  };
  // The thumb of value 3 lies at 16 + 16 (3 x 52 / 10, rounded) = 32 to 48.
  const Case cases[] = {
      {"click-item 2\n", kControlPageDownPart, 3},  // the middle, below the thumb
      {"press-item 2 8 5\nrelease-item 2 8 5\n", kControlUpButtonPart, 3},
      {"click-item 2\n", kControlPageDownPart, 3},
      {"press-item 2 8 95\nrelease-item 2 8 95\n", kControlDownButtonPart, 3},
      {"press-item 2 8 20\nrelease-item 2 8 20\n", kControlPageUpPart, 3},
      {"press-item 2 8 70\nrelease-item 2 8 70\n", kControlPageDownPart, 3},
      {"press-item 2 8 40\nrelease-item 2 8 40\n", kControlIndicatorPart, 3},  // no movement, no change
      {"press-item 2 8 40\nmove-item 2 8 60\nrelease-item 2 8 66\n", kControlIndicatorPart, 8},  // 26 of 52 more
      {"press-item 2 8 60\nmove-item 2 8 300\nrelease-item 2 8 300\n", kControlIndicatorPart, 10},
      {"press-item 2 8 5\nrelease-item 2 -50 5\n", kControlNoPart, 10},  // let go off the bar
  };
  // One bar serves all cases and keeps its value between them. The drag from 40 to 66 moves the
  // thumb's top from 32 to 58, which is 42 of 52 pixels and rounds to 8. The next case relies on
  // that: the thumb then covers 58 to 74, so a press at 60 catches it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Track(c.script), c.part);
    EXPECT_EQ(GetControlValue(bar_), c.value);
  }
}

int gActions = 0;
void CountAction(ControlRef, ControlPartCode part) {
  if (part == kControlUpButtonPart) ++gActions;
}

TEST_F(ScrollBarTest, AnActionRoutineIsCalledAtEveryLookWhileTheMouseStaysInThePart) {
  EXPECT_TRUE(
      screen_.Script("press-item 2 8 5\nmove-item 2 8 6\nmove-item 2 -40 6\nmove-item 2 8 7\nrelease-item 2 8 7\n"));
  DialogItemIndex item = 0;
  ModalDialog(nullptr, &item);
  ASSERT_EQ(item, 2);
  SetPortDialogPort(dialog_);
  Point where;
  GetMouse(&where);
  // Reset just before tracking, so that only calls made by TrackControl are counted.
  gActions = 0;
  EXPECT_EQ(TrackControl(bar_, where, NewControlActionUPP(CountAction)), kControlUpButtonPart);
  EXPECT_EQ(gActions, 3) << "at the press and at the two looks inside the arrow, not the one outside";
}

TEST_F(ScrollBarTest, HoldsItsValueWithinItsRangeAndAnswersNothingWithoutOne) {
  SetControlValue(bar_, 40);
  EXPECT_EQ(GetControlValue(bar_), 10);
  SetControlValue(bar_, -4);
  EXPECT_EQ(GetControlValue(bar_), 0);
  // With the maximum equal to the minimum there is nothing to scroll, so no part of the bar
  // answers.
  SetControlMaximum(bar_, 0);
  // A Point is vertical first: 60 down and 158 across is the centre of the bar.
  Point middle{60, 158};
  EXPECT_EQ(TestControl(bar_, middle), kControlNoPart);
  // Starts as the bar so that the null expected below must have been written by FindControl.
  ControlRef found = bar_;
  EXPECT_EQ(FindControl(middle, GetDialogWindow(dialog_), &found), kControlNoPart);
  EXPECT_EQ(found, nullptr);
  SetControlMaximum(bar_, 5);
  // The value is still 0, so the thumb lies at 16 to 32 in the bar and the centre, at 50, is below
  // it.
  EXPECT_EQ(FindControl(middle, GetDialogWindow(dialog_), &found), kControlPageDownPart);
  EXPECT_EQ(found, bar_);
}

}  // namespace
