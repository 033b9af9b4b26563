// The shared preferences file beside other users and other runs: planted
// links, files that may only be read, things that are no file, failed saves
// (each said in one warning line), and runs side by side losing no update.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "harness/preferences/Preferences.h"
#include "harness/util/Strings.h"
#include "tests/support/Fixtures.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

constexpr uid_t kOtherUser = 65534;  // nobody

std::string FileWithLevel1(float level) {
  std::string file(size_t(kPrefsFileSize), '\0');
  std::memcpy(&file[size_t(kSlotLevel1) * 4], &level, 4);
  file[size_t(100) * 4] = 7;  // another filter's slot
  return file;
}

float Level1Of(const std::string& file) {
  float level = 0;
  std::memcpy(&level, &file[size_t(kSlotLevel1) * 4], 4);
  return level;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

long EntriesIn(const std::string& folder) {
  return long(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class PreferencesSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { UseFolder(dir_.path()); }
  void TearDown() override {
    TBFailWriteAfter(0);
    TBSetLockWait(-1);
    TBSetPreferencesFolder(nullptr);
  }

  void UseFolder(const std::string& folder) {
    folder_ = folder;
    TBSetPreferencesFolder(folder.c_str());
  }
  std::string PrefsPath() const { return folder_ + "/" + kPrefsFileName; }

  // One whole run's load and save with level 1 set to newLevel1; returns
  // level 1 as loaded and leaves stderr's lines in *warnings.
  float Run(float newLevel1, std::string* warnings = nullptr) {
    std::unique_ptr<ImageInfo> info(new ImageInfo());
    PrefsFile file;
    testing::internal::CaptureStderr();
    _LoadPreferences(info.get(), &file);
    float loaded = info->values[kSlotLevel1].f;
    info->values[kSlotLevel1].f = newLevel1;
    _SavePreferences(info.get(), &file);
    std::string said = testing::internal::GetCapturedStderr();
    if (warnings) *warnings = said;
    return loaded;
  }

  TempDir dir_;
  std::string folder_;
};

// The file stays as it was, nothing else appears, and the run says once why
// its settings were not saved.
void ExpectUntouchedWithOneWarning(const std::string& warnings, const std::string& why) {
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find("tessivar: warning: the shared preferences file"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(why), std::string::npos) << warnings;
}

TEST_F(PreferencesSafetyTest, AFileThatMayOnlyBeReadIsLoadedAndNeverReplaced) {
  WriteFileBytes(PrefsPath(), FileWithLevel1(42.0f));
  ASSERT_EQ(chmod(PrefsPath().c_str(), 0444), 0);
  ino_t inode = InodeOf(PrefsPath());
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 42.0f) << "a read-only file still gives the last run's levels";
  EXPECT_EQ(InodeOf(PrefsPath()), inode);
  EXPECT_EQ(ReadFileBytes(PrefsPath()), FileWithLevel1(42.0f));
  EXPECT_EQ(EntriesIn(folder_), 1);
  ExpectUntouchedWithOneWarning(warnings, "error -54");
}

TEST_F(PreferencesSafetyTest, ALinkToAReadOnlySharedFileIsReadAndLeftAlone) {
  WriteFileBytes(dir_.file("shared-prefs"), FileWithLevel1(17.0f));
  ASSERT_EQ(chmod(dir_.file("shared-prefs").c_str(), 0444), 0);
  std::filesystem::create_directory(dir_.file("own"));
  UseFolder(dir_.file("own"));
  ASSERT_EQ(symlink(dir_.file("shared-prefs").c_str(), PrefsPath().c_str()), 0);
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 17.0f);
  EXPECT_EQ(ReadFileBytes(dir_.file("shared-prefs")), FileWithLevel1(17.0f));
  struct stat info {};
  ASSERT_EQ(lstat(PrefsPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is kept";
  ExpectUntouchedWithOneWarning(warnings, "error -54");
}

TEST_F(PreferencesSafetyTest, AFolderWhereTheFileShouldBeIsNeverDeleted) {
  std::filesystem::create_directory(PrefsPath());
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 0.0f);
  EXPECT_TRUE(std::filesystem::is_directory(PrefsPath()));
  EXPECT_EQ(EntriesIn(folder_), 1) << "no temporary file is left";
  ExpectUntouchedWithOneWarning(warnings, "error -1302");
}

TEST_F(PreferencesSafetyTest, AFolderThatIsAFileGivesAWarning) {
  WriteFileBytes(dir_.file("plain"), "x");
  UseFolder(dir_.file("plain"));
  std::string warnings;
  Run(99.0f, &warnings);
  EXPECT_EQ(ReadFileBytes(dir_.file("plain")), "x");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
}

// A folder that others may write: a planted link is never followed, nor a
// file made through it; another user's file is read but not written.
TEST_F(PreferencesSafetyTest, InAStickySharedFolderAPlantedLinkIsNeverFollowed) {
  WriteFileBytes(dir_.file("victim"), "precious");
  std::string shared = dir_.file("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  UseFolder(shared);
  ASSERT_EQ(symlink(dir_.file("victim").c_str(), PrefsPath().c_str()), 0);
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 0.0f);
  EXPECT_EQ(ReadFileBytes(dir_.file("victim")), "precious");
  EXPECT_EQ(EntriesIn(shared), 1);
  ExpectUntouchedWithOneWarning(warnings, "is not saved");

  // A dangling link: nothing may be created through it either.
  ASSERT_EQ(unlink(PrefsPath().c_str()), 0);
  ASSERT_EQ(symlink(dir_.file("made-through-link").c_str(), PrefsPath().c_str()), 0);
  Run(99.0f, &warnings);
  EXPECT_FALSE(FileExists(dir_.file("made-through-link")));
}

TEST_F(PreferencesSafetyTest, InAStickySharedFolderOurOwnFileIsKeptAndAnotherUsersIsOnlyRead) {
  std::string shared = dir_.file("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  UseFolder(shared);
  EXPECT_EQ(Run(12.0f), 0.0f);
  EXPECT_EQ(Run(13.0f), 12.0f) << "our own file in a sticky folder is kept";

  if (chown(PrefsPath().c_str(), kOtherUser, kOtherUser) != 0) GTEST_SKIP() << "needs the superuser";
  ASSERT_EQ(chmod(PrefsPath().c_str(), 0666), 0);
  std::string before = ReadFileBytes(PrefsPath()), warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 13.0f);
  EXPECT_EQ(ReadFileBytes(PrefsPath()), before);
  ExpectUntouchedWithOneWarning(warnings, "error -54");
}

TEST_F(PreferencesSafetyTest, InAFolderAnyoneMayWriteWithoutStickinessNothingIsWritten) {
  std::string open = dir_.file("open");
  std::filesystem::create_directory(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  UseFolder(open);
  std::string warnings;
  Run(99.0f, &warnings);
  EXPECT_EQ(EntriesIn(open), 0);
  ExpectUntouchedWithOneWarning(warnings, "is not saved");
}

// A full disk while the missing file is made: no file appears, not even in
// part, and the next run finds none.
TEST_F(PreferencesSafetyTest, ANewFileAppearsWholeOrNotAtAll) {
  for (long failing = 1; failing <= kPrefsFileSize / kPrefsStringRecordSize; failing += 13) {
    SCOPED_TRACE(failing);
    TBFailWriteAfter(failing);
    std::string warnings;
    Run(99.0f, &warnings);
    TBFailWriteAfter(0);
    EXPECT_EQ(EntriesIn(folder_), 0);
    ExpectUntouchedWithOneWarning(warnings, "error -34");
  }
  EXPECT_EQ(Run(5.0f), 0.0f);
  EXPECT_EQ(Run(6.0f), 5.0f);
}

TEST_F(PreferencesSafetyTest, AFailedSaveOfAnExistingFileSaysSoAndNeverShortensIt) {
  WriteFileBytes(PrefsPath(), FileWithLevel1(3.0f));
  TBFailWriteAfter(1);
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 3.0f);
  EXPECT_EQ(long(ReadFileBytes(PrefsPath()).size()), kPrefsFileSize);
  ExpectUntouchedWithOneWarning(warnings, "error -34: the disk is full");
}

// Another process holding the file from its load to its save: this run waits
// up to the lock wait, then loads nothing, saves nothing and says why.
TEST_F(PreferencesSafetyTest, AFileHeldByAnotherRunPastTheWaitIsLeftToIt) {
  WriteFileBytes(PrefsPath(), FileWithLevel1(8.0f));
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<ImageInfo> info(new ImageInfo());
    PrefsFile file;
    _LoadPreferences(info.get(), &file);
    char byte = file.writable ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    info->values[kSlotLevel1].f = 9.0f;
    _SavePreferences(info.get(), &file);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  TBSetLockWait(50);
  std::string warnings;
  EXPECT_EQ(Run(99.0f, &warnings), 0.0f);
  ExpectUntouchedWithOneWarning(warnings, "another run holds it");
  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_EQ(Level1Of(ReadFileBytes(PrefsPath())), 9.0f) << "the holder's save stands";
}

// Runs side by side, the first of them making the file: each adds one to
// level 1 from its load to its save, and no addition is lost.
TEST_F(PreferencesSafetyTest, RunsSideBySideLoseNoUpdate) {
  constexpr int kRuns = 4, kRounds = 25;
  pid_t children[kRuns];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int round = 0; round < kRounds; round++) {
        std::unique_ptr<ImageInfo> info(new ImageInfo());
        PrefsFile file;
        _LoadPreferences(info.get(), &file);
        if (!file.writable) _exit(1);
        info->values[kSlotLevel1].f += 1.0f;
        _SavePreferences(info.get(), &file);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run found the file missing or unwritable";
  }
  EXPECT_EQ(Level1Of(ReadFileBytes(PrefsPath())), float(kRuns * kRounds));
  EXPECT_EQ(EntriesIn(folder_), 1);
}

}  // namespace
