// The log page: its folder derived from the log path, the head of a new page,
// one rule and one closing pair per run, a page that is reopened over its
// closing lines, and the cases where no page can be had.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/harness/log/LogTestSupport.h"

namespace {

using logtest::kFoot;
using logtest::kHead;
using logtest::LogTest;
using logtest::P;
using logtest::Pascal;
using testsupport::FileExists;
using testsupport::WriteFileBytes;

bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

TEST_F(LogTest, AFirstRunMakesTheFolderAndAPageWithItsHeadAndFoot) {
  SetLogPath("Run.txt");
  EXPECT_EQ(kHead.substr(0, kHead.find('\r')).size(), 102u);
  EXPECT_EQ(LogText(info.get(), P(Pascal("first"))), 0);
  EXPECT_NE(HTMLlogfref, 0);
  _CloseIndexHTML();
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(IsFolder(dir.file("Run")));
  EXPECT_FALSE(FileExists(dir.file("Run.txt")));
  EXPECT_EQ(Page("Run/index.html"), kHead + "first\r<br>\r" + kFoot);
}

TEST_F(LogTest, ASecondRunFollowsTheFirstRuleAndKeepsOneClosingPair) {
  SetLogPath("Run.txt");
  LogText(info.get(), P(Pascal("one")));
  _CloseIndexHTML();
  LogText(info.get(), P(Pascal("two")));
  LogText(info.get(), P(Pascal("three")));
  _CloseIndexHTML();
  EXPECT_EQ(Page("Run/index.html"), kHead + "one\r<br>\r<hr>\r" + "two\r<br>\rthree\r<br>\r" + kFoot);
}

TEST_F(LogTest, TheFolderComesFromTheLogPathByItsLastDotAndColon) {
  ASSERT_EQ(mkdir(dir.file("My.Logs").c_str(), 0700), 0);
  struct Case {
    const char* logPath;
    const char* page;  // POSIX, in the temporary folder
  };
  const Case cases[] = {
      {"Run.txt", "Run/index.html"},
      {"Run", "Run+HTML/index.html"},
      {"My.Logs:Run", "My.Logs/Run+HTML/index.html"},
      {"Run.v2.txt", "Run.v2/index.html"},
      {"My.Logs:Run.txt", "My.Logs/Run/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logPath);
    SetLogPath(c.logPath);
    EXPECT_EQ(LogText(info.get(), P(Pascal("x"))), 0);
    _CloseIndexHTML();
    EXPECT_EQ(Page(c.page), kHead + "x\r<br>\r" + kFoot);
  }
}

TEST_F(LogTest, ADotInTheFirstPlaceIsNoExtension) {
  // Counted as an extension, ".hidden" would leave the page ":index.html" in
  // the working folder; as a name it gives ".hidden+HTML:index.html", a path
  // on a volume of that name, which does not exist.
  WriteFileBytes(dir.file("index.html"), "not a log");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  logPath = ".hidden";
  info->strings[kStringOutputPath] = &logPath[0];
  int32_t err = LogText(info.get(), P(Pascal("x")));
  _CloseIndexHTML();
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(err, nsvErr);
  EXPECT_EQ(Page("index.html"), "not a log");
}

TEST_F(LogTest, NoLogPathGivesFnfErrAndTouchesNothing) {
  EXPECT_EQ(_OpenAndAppendIndexHTML(info.get()), -43);
  EXPECT_EQ(LogText(info.get(), P(Pascal("x"))), -43);
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(LogTest, AnEmptyLogPathNamesTheVolumePlusHTMLWhichIsNone) {
  // The page path "+HTML:index.html" names a volume "+HTML": no such volume.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  logPath = "";
  info->strings[kStringOutputPath] = &logPath[0];
  int32_t err = LogText(info.get(), P(Pascal("x")));
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(err, nsvErr);
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(LogTest, AFolderWithoutItsPageIsNotMadeAgainAndNothingIsWritten) {
  ASSERT_EQ(mkdir(dir.file("Run").c_str(), 0700), 0);
  SetLogPath("Run.txt");
  EXPECT_EQ(LogText(info.get(), P(Pascal("x"))), dupFNErr);
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_FALSE(FileExists(dir.file("Run/index.html")));
}

TEST_F(LogTest, ALogPathInAMissingFolderGivesTheFolderError) {
  SetLogPath("Nowhere:Run.txt");
  EXPECT_EQ(LogText(info.get(), P(Pascal("x"))), fnfErr);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(LogTest, TwoEntriesOpenThePageOnce) {
  SetLogPath("Run.txt");
  ASSERT_EQ(LogText(info.get(), P(Pascal("a"))), 0);
  int16_t first = HTMLlogfref;
  // With the page open, its folder is not looked at again.
  std::filesystem::rename(dir.file("Run"), dir.file("Moved"));
  ASSERT_EQ(LogText(info.get(), P(Pascal("b"))), 0);
  EXPECT_EQ(HTMLlogfref, first);
  _CloseIndexHTML();
  EXPECT_FALSE(FileExists(dir.file("Run")));
  EXPECT_EQ(Page("Moved/index.html"), kHead + "a\r<br>\rb\r<br>\r" + kFoot);
}

TEST_F(LogTest, APageThatDoesNotEndInTheClosingLinesIsAppendedToNotWrittenOver) {
  ASSERT_EQ(mkdir(dir.file("Run").c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::string page;
  };
  const Case cases[] = {
      {"shorter than the closing lines", "<p>hi"},
      {"edited by hand", kHead + "mine\r<br>\r</body></html>\n\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.file("Run/index.html"), c.page);
    SetLogPath("Run.txt");
    ASSERT_EQ(LogText(info.get(), P(Pascal("x"))), 0);
    _CloseIndexHTML();
    EXPECT_EQ(Page("Run/index.html"), c.page + "x\r<br>\r" + kFoot);
  }
}

TEST_F(LogTest, ClosingWhenNothingIsOpenDoesNothing) {
  _CloseIndexHTML();
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
