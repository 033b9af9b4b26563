// A whole run of the Contour filter through the command-line host, with an
// output path in the shared preferences: the filter declares no outputs, so
// neither the output-parameter file nor the log page is opened or changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "harness/preferences/Preferences.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Subprocess.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(OutputsRunTest, AContourRunWithAnOutputPathLeavesTheFileAndThePageAlone) {
  TempDir files, prefs, scratch;
  std::string outputPath = "Disk";
  for (char c : files.path()) outputPath += c == '/' ? ':' : c;
  outputPath += ":Out.txt";

  std::string prefsFile(size_t(kPrefsFileSize), '\0');
  prefsFile.replace(size_t(kPrefsStringRecordsOffset + kStringOutputPath * kPrefsStringRecordSize), outputPath.size(),
                    outputPath);
  WriteFileBytes(prefs.file(kPrefsFileName), prefsFile);
  const std::string line = "earlier line\r";
  const std::string page = "<html>\r<body>\rearlier\r<br>\r<hr>\r</body>\r</html>\r";
  WriteFileBytes(files.file("Out.txt"), line);
  ASSERT_EQ(mkdir(files.file("Out").c_str(), 0700), 0);
  WriteFileBytes(files.file("Out/index.html"), page);
  struct stat fileBefore, pageBefore;
  stat(files.file("Out.txt").c_str(), &fileBefore);
  stat(files.file("Out/index.html").c_str(), &pageBefore);

  testsupport::ProgramSpec launch;
  launch.args = {TESSIVAR_CLI_PATH, "-q", "--levels", "64", std::string(TESSIVAR_SOURCE_DIR) + "/examples/rings.ppm",
               files.file("out.ppm")};
  launch.setEnv = {{"TESSIVAR_PREFS", prefs.path()}, {"TMPDIR", scratch.path()}, {"TESSIVAR_VOLUME", "Disk"}};
  testsupport::ProgramResult result = testsupport::RunProgram(launch);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  EXPECT_EQ(ReadFileBytes(files.file("Out.txt")), line);
  EXPECT_EQ(ReadFileBytes(files.file("Out/index.html")), page);
  struct stat fileAfter, pageAfter;
  stat(files.file("Out.txt").c_str(), &fileAfter);
  stat(files.file("Out/index.html").c_str(), &pageAfter);
  EXPECT_EQ(fileAfter.st_mtim.tv_nsec, fileBefore.st_mtim.tv_nsec);
  EXPECT_EQ(pageAfter.st_mtim.tv_nsec, pageBefore.st_mtim.tv_nsec);
  // The output path is still in the preferences after the run.
  std::string after = ReadFileBytes(prefs.file(kPrefsFileName));
  ASSERT_EQ(after.size(), size_t(kPrefsFileSize));
  EXPECT_EQ(after.substr(size_t(kPrefsStringRecordsOffset + kStringOutputPath * kPrefsStringRecordSize),
                         outputPath.size() + 1),
            outputPath + std::string(1, '\0'));
}

}  // namespace
