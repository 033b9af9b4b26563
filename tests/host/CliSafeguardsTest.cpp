// The command line beside the user's files: levels kept from an earlier run
// outside their limits are told, an action file that is a folder is named as
// one, and warnings of the shared preferences reach the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/host/PnmTestSupport.h"
#include "tests/support/CliWorld.h"
#include "tests/support/PrefsFile.h"

namespace {

using testsupport::CliWorld;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::string Image() { return pnmtest::Pnm("P5", 4, 3, 255, pnmtest::Ramp(12)); }

TEST(CliSafeguards, StoredLevelsOutsideTheirLimitsAreToldOnceAndKept) {
  struct Case {
    const char* what;
    float stored[4];
    std::vector<std::string> ask;
    std::string err;
  } cases[] = {
      {"levels of -1 from another filter's slots",
       {9, -1, -1, -1},
       {},
       "tessivar: levels 9 -1 -1 -1\n"
       "tessivar: warning: levels 2, 3, 4 kept from an earlier run (-1 -1 -1) lie outside 0 to 255 and marks "
       "nothing; the levels used are listed above\n"},
      {"one level above 255, the others asked for",
       {1, 2, 3, 4000},
       {"--levels", "5,6,7"},
       "tessivar: levels 5 6 7 4000\n"
       "tessivar: warning: level 4 kept from an earlier run (4000) lies outside 0 to 255 and marks nothing; the levels used are listed above\n"},
      {"all within, as a first run's zeros are", {0, 0, 0, 255}, {}, "tessivar: levels 0 0 0 255\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliWorld world;
    std::string prefs(testsupport::kWholePrefsFileSize, '\0');
    for (int i = 0; i < 4; i++) testsupport::SetPrefsSlotFloat(&prefs, testsupport::kPrefsLevelSlot + i, c.stored[i]);
    prefs[100 * 4] = 42;  // another filter's slot
    WriteFileBytes(world.prefsFile(), prefs);
    WriteFileBytes(world.file("in.pgm"), Image());
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.ask.begin(), c.ask.end());
    args.insert(args.end(), {world.file("in.pgm"), world.file("out.pgm")});
    ProgramResult r = world.Run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    const std::string after = ReadFileBytes(world.prefsFile());
    EXPECT_EQ(testsupport::PrefsSlotFloat(after, testsupport::kPrefsLevelSlot + 3), c.stored[3])
        << "the stored values stay what the file holds";
    EXPECT_EQ(after[100 * 4], 42);
  }
}

TEST(CliSafeguards, AnActionFileThatIsAFolderIsNamedAsOne) {
  CliWorld world;
  WriteFileBytes(world.file("in.pgm"), Image());
  std::filesystem::create_directory(world.file("action"));
  ProgramResult r = world.Run({"-q", "--action", world.file("action"), world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "tessivar: " + world.file("action") + ": is a folder, not an action file\n");
}

// The preferences that cannot be saved: the run's image stands (exit 0) and
// one warning says why.
TEST(CliSafeguards, APreferencesFileThatMayOnlyBeReadGivesItsLevelsAndOneWarning) {
  CliWorld world;
  std::string prefs(testsupport::kWholePrefsFileSize, '\0');
  for (int i = 0; i < 4; i++) testsupport::SetPrefsSlotFloat(&prefs, testsupport::kPrefsLevelSlot + i, float(10 * (i + 1)));
  WriteFileBytes(world.prefsFile(), prefs);
  ASSERT_EQ(chmod(world.prefsFile().c_str(), 0444), 0);
  WriteFileBytes(world.file("in.pgm"), Image());
  ProgramResult r = world.Run({"-q", world.file("in.pgm"), world.file("out.pgm")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.rfind("tessivar: warning: the shared preferences file " + world.prefsFile() + " is not saved", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("tessivar: levels 10 20 30 40\n"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_EQ(ReadFileBytes(world.prefsFile()), prefs);
}

}  // namespace
