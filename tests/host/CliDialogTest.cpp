// The threshold dialog from the command line, headless with an event script:
// typed levels mark the image as --levels would and are remembered, Escape
// cancels without output while the earlier levels stay, the starting levels
// come from --levels or an action file, and --snapshot keeps the last look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CliWorld.h"
#include "tests/support/GuiFixtures.h"

namespace {

using testsupport::CliWorld;
using testsupport::FileExists;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Plays event scripts into the threshold dialog and checks the levels line, the exit code and the
// output picture. Each test has its own CliWorld, whose stored levels pass from one run to the
// next; several checks depend on that order, as an accepted run sets what a later run without
// levels will use. A cancelled dialog exits with 130 and must leave both the stored levels and the
// output path untouched.
std::string Sample() { return std::string(TESSIVAR_SOURCE_DIR) + "/examples/rings.ppm"; }

class CliDialogTest : public ::testing::Test {
 protected:
  // Writes the script first because the program reads it by path. The dialog options go in front
  // of the caller's and the two file names at the end, input before output, always to out.ppm.
  ProgramResult Run(std::vector<std::string> args, const std::string& script) {
    WriteFileBytes(world_.file("s.events"), script);
    args.insert(args.begin(), {"--dialog", "--events", world_.file("s.events")});
    args.insert(args.end(), {Sample(), world_.file("out.ppm")});
    return world_.Run(args);
  }
  // Gives neither levels nor a dialog, so the run falls back on the stored levels and its message
  // reveals them.
  ProgramResult Silent(const std::string& output) { return world_.Run({Sample(), world_.file(output)}); }
  CliWorld world_;
};

TEST_F(CliDialogTest, FourTypedLevelsMarkAsTheSameLevelsGivenOnTheCommandLineAndAreRemembered) {
  // Typing replaces the value in the current field, Tab moves to the next one and Return accepts.
  ProgramResult r = Run({}, "type 40\nkey tab\ntype 90\nkey tab\ntype 140\nkey tab\ntype 190\nkey return\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tessivar: levels 40 90 140 190\n");
  ProgramResult given = world_.Run({"--levels", "40,90,140,190", Sample(), world_.file("given.ppm")});
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(ReadFileBytes(world_.file("out.ppm")), ReadFileBytes(world_.file("given.ppm")));

  // The --levels run in between used the same four numbers, so it does not change what is expected
  // here.
  ProgramResult next = Silent("next.ppm");
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "tessivar: levels 40 90 140 190\n");
  EXPECT_EQ(ReadFileBytes(world_.file("next.ppm")), ReadFileBytes(world_.file("given.ppm")));
}

TEST_F(CliDialogTest, EscapeOrCommandPeriodCancelsWithoutOutputAndTheEarlierLevelsStay) {
  // Stores levels that differ from one another and from the 200 typed below, so a leak from the
  // cancelled dialog would show.
  ASSERT_EQ(world_.Run({"--levels", "11,22,33,44", Sample(), world_.file("first.ppm")}).exitCode, 0);
  for (const char* key : {"escape", "cmd-period"}) {
    SCOPED_TRACE(key);
    // The value is typed before the cancelling key, so there is a change to throw away.
    ProgramResult r = Run({"--record", world_.file("record.json")}, std::string("type 200\nkey ") + key + "\n");
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.err, "tessivar: levels 11 22 33 44\ntessivar: cancelled; no output written\n");
    EXPECT_FALSE(FileExists(world_.file("out.ppm")));
    EXPECT_NE(ReadFileBytes(world_.file("record.json")).find("\"value\": 11"), std::string::npos)
        << "the levels as they were are recorded";
    ProgramResult next = Silent("next.ppm");
    EXPECT_EQ(next.err, "tessivar: levels 11 22 33 44\n");
  }
}

TEST_F(CliDialogTest, TheDialogStartsFromTheLevelsOrTheActionGiven) {
  // Accepted unchanged, which also stores 5 6 7 8 for the second half of the test.
  ProgramResult r = Run({"--levels", "5,6,7,8"}, "key return\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tessivar: levels 5 6 7 8\n");

  // An action that asks for the dialog opens it without --dialog.
  WriteFileBytes(world_.file("action.json"),
                 R"({"dialog": true, "descriptor": [{"key": "Ctr2", "type": "integer", "value": 64}]})");
  // Written by hand because Run would add --dialog, and here the action alone has to open it.
  WriteFileBytes(world_.file("s.events"), "type 99\nkey return\n");
  r = world_.Run({"--action", world_.file("action.json"), "--events", world_.file("s.events"), Sample(),
                  world_.file("act.ppm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Three sources meet: 99 was typed, 64 comes from the action's Ctr2, and 7 and 8 are left from
  // the run above.
  EXPECT_EQ(r.err, "tessivar: levels 99 64 7 8\n");
}

TEST_F(CliDialogTest, AScriptThatRunsOutIsEndedWithEscapeAndAWarning) {
  // No key closes the dialog, so without the forced Escape the run would wait forever.
  ProgramResult r = Run({}, "type 12\n");
  EXPECT_EQ(r.exitCode, 130);
  EXPECT_NE(r.err.find("warning: " + world_.file("s.events") +
                       ": the event script ended before the dialog closed; Escape closed it\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(world_.file("out.ppm")));
}

TEST_F(CliDialogTest, TheSnapshotShowsTheDialogAsItClosed) {
  ProgramResult r = Run({"--snapshot", world_.file("dialog.png")}, "type 128\nkey return\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  testsupport::Picture shot;
  ASSERT_TRUE(testsupport::ReadPng(world_.file("dialog.png"), &shot));
  EXPECT_GE(shot.width, 400 + 256);
  EXPECT_GE(shot.height, 300);
  // Counts pixels whose red differs from green while green equals blue; plain grey, with all three
  // equal, is left out.
  int tinted = 0;
  // A tint has equal green and blue, unlike the red of the cumulative curve.
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
    tinted += shot.rgb[i] != shot.rgb[i + 1] && shot.rgb[i + 1] == shot.rgb[i + 2];
  EXPECT_GT(tinted, 100) << "the preview shows the contours of 128";

  // The folder does not exist, so the run must exit 2 although Return accepted the dialog.
  r = Run({"--snapshot", world_.file("nowhere/dialog.png")}, "key return\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("nowhere/dialog.png: the snapshot cannot be written"), std::string::npos) << r.err;
}

}  // namespace
