// The threshold dialog run for real inside a marking run: the headless
// display with an event script, snapshots read back as pictures, the items'
// rectangles from dialog 1020 itself, and a host hook that notes what the
// level fields show whenever the dialog is idle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contour/dialog/ThresholdDialogPrivate.h"
#include "harness/dialog/DialogHelpers.h"
#include "harness/resources/PluginResources.h"
#include "tests/contour/ContourRig.h"
#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Display.h"

namespace dialogtest {

using testsupport::RGB;

// The texts of fields 3 to 6 at each idle moment of the dialog.
inline std::vector<std::vector<std::string>>& FieldLog() {
  static std::vector<std::vector<std::string>> log;
  return log;
}

inline void NoteFields(void* event) {
  auto* e = static_cast<EventRecord*>(event);
  WindowRef front = FrontWindow();
  DialogRef d = front ? GetDialogFromWindow(front) : nullptr;
  if (!e || e->what != nullEvent || !d) return;
  std::vector<std::string> texts;
  for (int16_t item = kItemFirstLevelField; item <= kItemLastLevelField; item++) {
    DialogItemType type;
    Handle h;
    Rect r;
    GetDialogItem(d, item, &type, &h, &r);
    Str255 text;
    GetDialogItemText(h, text);
    texts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  FieldLog().push_back(texts);
}

// Dialog 1020's item rectangles, read from the resource the module carries.
inline Rect ItemRect(int16_t item) {
  _OpenPluginResources();
  testsupport::HeadlessScreen screen;
  DialogPtr d = GetNewMooDialog(kThresholdDialogID, nullptr, kFirstWindowOfClass);
  Rect r{0, 0, 0, 0};
  if (d) {
    GetDRect(d, item, &r);
    DisposeDialog(d);
  }
  return r;
}

// The size of dialog 1020's content, (0, 0) at its top-left corner.
inline Rect ContentRect() {
  _OpenPluginResources();
  testsupport::HeadlessScreen screen;
  DialogPtr d = GetNewMooDialog(kThresholdDialogID, nullptr, kFirstWindowOfClass);
  Rect r{0, 0, 0, 0};
  if (d) {
    GetWindowPortBounds(GetDialogWindow(d), &r);
    DisposeDialog(d);
  }
  return r;
}

class DialogRunTest : public contourtest::ContourRunTest {
 protected:
  void SetUp() override {
    // Read first: the resources stay loaded, and the run's block count
    // starts after them.
    hist_ = ItemRect(kItemHistogram);
    preview_ = ItemRect(kItemPreview);
    for (int k = 0; k < 4; k++) strips_[k] = ItemRect(int16_t(kItemFirstArrowStrip + k));
    contourtest::ContourRunTest::SetUp();
    FieldLog().clear();
    record_.processEvent = NoteFields;
  }
  void TearDown() override {
    TBSetCloseSnapshot(nullptr);
    screen_.reset();
    contourtest::ContourRunTest::TearDown();
  }

  // A headless screen running this script; "$DIR/" in it names the test's
  // own folder.
  void Script(std::string text) {
    for (size_t at; (at = text.find("$DIR/")) != std::string::npos;) text.replace(at, 5, dir_.path() + "/");
    screen_.reset();  // the old one puts back "no display" as it goes
    screen_.reset(new testsupport::HeadlessScreen(1280, 800));
    ASSERT_TRUE(screen_->Script(text));
  }
  std::string File(const std::string& name) const { return dir_.file(name); }

  testsupport::Picture Snapshot(const std::string& name) const {
    testsupport::Picture picture;
    EXPECT_TRUE(testsupport::ReadPng(File(name), &picture)) << name;
    return picture;
  }
  // Pixel x, y of the preview item (its world) as a snapshot shows it.
  static RGB PreviewAt(const testsupport::Picture& p, const Rect& preview, int x, int y) {
    return p.At(preview.left + x, preview.top + y);
  }
  static bool Tinted(RGB c) { return c.r != c.g; }

  std::unique_ptr<testsupport::HeadlessScreen> screen_;
  testsupport::TempDir dir_;
  Rect hist_{}, preview_{}, strips_[4]{};
};

}  // namespace dialogtest
