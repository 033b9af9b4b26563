// The shared preferences through runs of the command line: what a first run
// writes, what a run changes and keeps, the levels handed from one run to the
// next, and where the file is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "tests/support/CliWorld.h"
#include "tests/support/PrefsFile.h"

namespace {

using testsupport::CliWorld;
using testsupport::FileExists;
using testsupport::kWholePrefsFileSize;
using testsupport::ProgramResult;
using testsupport::ProgramSpec;
using testsupport::ReadFileBytes;
using testsupport::SetPrefsSlotFloat;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::string Photo() { return std::string(TESSIVAR_SOURCE_DIR) + "/tests/data/photos/camera.pgm"; }

bool AllWhite(const std::string& pgmPath) {
  HostDocument doc;
  std::string error;
  EXPECT_TRUE(ReadImageFile(pgmPath, &doc, &error)) << error;
  for (uint8_t s : doc.samples)
    if (s != 255) return false;
  return !doc.samples.empty();
}

mode_t FolderMode(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace

TEST(PrefsThroughRuns, AFirstRunWithoutLevelsIsRefusedAndOneWithLevelsWritesAWholeFileWithTheCalibration) {
  CliWorld world;
  // No levels were ever set: there are none to repeat, and no white image.
  ProgramResult refused = world.Run({Photo(), world.file("out.pgm")});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err.rfind("tessivar: no levels were ever set", 0), 0u) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_FALSE(testsupport::FileExists(world.file("out.pgm")));
  EXPECT_FALSE(testsupport::FileExists(world.prefsFile()));

  ProgramResult r = world.Run({"--levels", "1,2,3,4", Photo(), world.file("out.pgm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tessivar: levels 1 2 3 4\n");

  // The calibration, inches (6.0) and 1/72 inch to the pixel, and the levels.
  std::string expected(kWholePrefsFileSize, '\0');
  SetPrefsSlotFloat(&expected, 2, 6.0f);
  SetPrefsSlotFloat(&expected, 3, 1.0f / 72.0f);
  for (int i = 0; i < 4; i++) SetPrefsSlotFloat(&expected, testsupport::kPrefsLevelSlot + i, float(i + 1));
  const std::string file = ReadFileBytes(world.prefsFile());
  ASSERT_EQ(file.size(), kWholePrefsFileSize);
  EXPECT_EQ(testsupport::PrefsSlotBits(file, 3), 0x3C638E39u);
  EXPECT_EQ(file, expected);
}

TEST(PrefsThroughRuns, ARunStoresItsLevelsAndKeepsEverySlotAndStringItDoesNotUse) {
  CliWorld world;
  std::string before(kWholePrefsFileSize, '\0');
  SetPrefsSlotFloat(&before, 100, 7.5f);  // another filter's slot
  SetPrefsSlotFloat(&before, 900, -1.25f);
  SetPrefsSlotFloat(&before, 2, 3.0f);  // a calibration of the user's own stays
  SetPrefsSlotFloat(&before, 3, 0.5f);
  const std::string text = "another filter's text";
  before.replace(testsupport::kPrefsRecordsStart + 5 * testsupport::kPrefsRecordBytes, text.size(), text);
  WriteFileBytes(world.prefsFile(), before);

  ProgramResult r = world.Run({"--levels", "10,20,30,40", Photo(), world.file("out.pgm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tessivar: levels 10 20 30 40\n");
  std::string expected = before;
  for (int i = 0; i < 4; i++) SetPrefsSlotFloat(&expected, testsupport::kPrefsLevelSlot + i, 10.0f * float(i + 1));
  EXPECT_EQ(ReadFileBytes(world.prefsFile()), expected);
}

TEST(PrefsThroughRuns, TheLevelsOfOneRunAreTheDefaultsOfTheNext) {
  CliWorld world;
  ProgramResult first = world.Run({"-q", "--levels", "10,20,30,40", Photo(), world.file("first.pgm")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_FALSE(AllWhite(world.file("first.pgm")));

  // A run without levels repeats the last run's, as "repeat last filter" does.
  ProgramResult next = world.Run({Photo(), world.file("next.pgm")});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "tessivar: levels 10 20 30 40\n");
  EXPECT_EQ(ReadFileBytes(world.file("next.pgm")), ReadFileBytes(world.file("first.pgm")));

  // A run that names its levels does not depend on the last run: levels not
  // given repeat the last one given.
  ProgramResult some = world.Run({"--levels", "5,25", Photo(), world.file("some.pgm")});
  ASSERT_EQ(some.exitCode, 0) << some.err;
  EXPECT_EQ(some.err, "tessivar: levels 5 25 25 25\n");
  ProgramResult after = world.Run({Photo(), world.file("after.pgm")});
  EXPECT_EQ(after.err, "tessivar: levels 5 25 25 25\n");
  EXPECT_EQ(ReadFileBytes(world.file("after.pgm")), ReadFileBytes(world.file("some.pgm")));

  // -q leaves only errors and warnings.
  ProgramResult quiet = world.Run({"-q", "--levels", "7", Photo(), world.file("quiet.pgm")});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(PrefsThroughRuns, TheFolderIsTheOptionThenTessivarPrefsThenXdgConfigHomeThenHome) {
  struct Case {
    const char* what;
    bool option;                    // --prefs-dir <root>/option/prefs
    bool prefsVariable;             // TESSIVAR_PREFS=<root>/variable/prefs
    const char* xdg;                // XDG_CONFIG_HOME: "" unset, "root" <root>/xdg, or taken as it is
    const char* expected;           // the file's folder under <root>
    std::vector<std::string> made;  // folders under <root> the run makes, which must be private
  } cases[] = {
      {"the option first", true, true, "root", "option/prefs", {"option", "option/prefs"}},
      {"then TESSIVAR_PREFS", false, true, "root", "variable/prefs", {"variable", "variable/prefs"}},
      {"then XDG_CONFIG_HOME", false, false, "root", "xdg/tessivar", {"xdg", "xdg/tessivar"}},
      {"a relative XDG_CONFIG_HOME is passed over",
       false,
       false,
       "relative/config",
       "home/.config/tessivar",
       {"home/.config", "home/.config/tessivar"}},
      {"then the home folder", false, false, "", "home/.config/tessivar", {"home/.config", "home/.config/tessivar"}},
  };
  const std::vector<std::string> candidates = {"option/prefs", "variable/prefs", "xdg/tessivar",
                                               "home/.config/tessivar"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    TempDir root;
    ASSERT_EQ(mkdir(root.file("home").c_str(), 0755), 0);
    std::vector<std::string> args = {"-q", "--levels", "10"};
    if (c.option) args.insert(args.end(), {"--prefs-dir", root.file("option/prefs")});
    args.insert(args.end(), {Photo(), world.file("out.pgm")});
    ProgramSpec launch = world.Launch(args);
    launch.setEnv = {{"TMPDIR", world.scratch.path()}, {"HOME", root.file("home")}};
    if (c.prefsVariable)
      launch.setEnv.push_back({"TESSIVAR_PREFS", root.file("variable/prefs")});
    else
      launch.unsetEnv.push_back("TESSIVAR_PREFS");
    if (std::string(c.xdg).empty())
      launch.unsetEnv.push_back("XDG_CONFIG_HOME");
    else
      launch.setEnv.push_back({"XDG_CONFIG_HOME", std::string(c.xdg) == "root" ? root.file("xdg") : c.xdg});

    ProgramResult r = testsupport::RunProgram(launch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& folder : candidates) {
      SCOPED_TRACE(folder);
      EXPECT_EQ(FileExists(root.file(folder + "/ZEPKpref")), folder == c.expected);
    }
    EXPECT_EQ(ReadFileBytes(root.file(std::string(c.expected) + "/ZEPKpref")).size(), kWholePrefsFileSize);
    for (const std::string& folder : c.made) EXPECT_EQ(FolderMode(root.file(folder)), mode_t(0700)) << folder;
    EXPECT_FALSE(FileExists("relative")) << "nothing is made beside the working folder";
  }
}
