// The Folder Manager: where the Preferences folder is found and that it is
// made private when missing; the scratch folder, private to one process and
// removed with its files.
#include "toolbox/core/Folders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/Fixtures.h"
#include "toolbox/core/Files.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::FileExists;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The tests point the Folder Manager at temporary folders, through the environment or its own
// setting, ask FindFolder for an ID and turn that back into a path to compare. The setting and the
// scratch folder belong to the process and not to a test, so the fixture clears both after each
// one. Two tests fork: one to see that a child gets and removes its own scratch folder, the other
// to keep a folder in use while the sweep for dead ones runs.
std::string FolderOfID(long dirID) {
  char buffer[4096];
  return TBPathForDirID(dirID, buffer, sizeof buffer) ? buffer : "";
}

// Keeps the set-ID and sticky bits along with the permissions. A missing path gives 0, which
// matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Asks with kDontCreateFolder, yet the tests below expect a missing folder to be made. The path is
// set on success alone.
OSErr FindPreferences(std::string* folder) {
  int16_t vRefNum = 0;
  long dirID = 0;
  OSErr err = FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
  if (err == noErr) {
    EXPECT_EQ(vRefNum, kTBRootVRefNum);
    *folder = FolderOfID(dirID);
  }
  return err;
}

OSErr FindScratch(std::string* folder) {
  int16_t vRefNum = 0;
  long dirID = 0;
  OSErr err = FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &vRefNum, &dirID);
  if (err == noErr) *folder = FolderOfID(dirID);
  return err;
}

class FoldersTest : public ::testing::Test {
 protected:
  // Runs before base is destroyed, so a scratch folder made under it is removed through the Folder
  // Manager first.
  void TearDown() override {
    TBSetPreferencesFolder(nullptr);
    TBRemoveScratchFolder();
  }
  TempDir base;
};

TEST_F(FoldersTest, ThePreferencesFolderIsSearchedInItsOrder) {
  struct Case {
    const char* what;
    const char* setting;  // relative to base, or null
    const char* prefsEnv;
    const char* xdgEnv;
    const char* expected;  // relative to base
  };
  // Null leaves a variable unset, while "" sets it to nothing. The setting and TESSIVAR_PREFS name
  // the folder itself; under XDG_CONFIG_HOME and the home folder's .config a "tessivar" folder is
  // added.
  const Case cases[] = {
      {"the setting first", "set", "env", "xdg", "set"},
      {"then TESSIVAR_PREFS", nullptr, "env", "xdg", "env"},
      {"then XDG_CONFIG_HOME", nullptr, nullptr, "xdg", "xdg/tessivar"},
      {"an empty TESSIVAR_PREFS is no setting", nullptr, "", "xdg", "xdg/tessivar"},
      {"then the home folder", nullptr, nullptr, nullptr, "home/.config/tessivar"},
  };
  // Points the last resort into base, so the final case does not make a folder in the real home.
  ScopedEnv home("HOME", base.file("home").c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps an empty value empty instead of turning it into a path under base, which would lose
    // that case.
    std::string prefs = c.prefsEnv && c.prefsEnv[0] ? base.file(c.prefsEnv) : "";
    ScopedEnv prefsEnv("TESSIVAR_PREFS", c.prefsEnv ? prefs.c_str() : nullptr);
    std::string xdg = c.xdgEnv ? base.file(c.xdgEnv) : "";
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdgEnv ? xdg.c_str() : nullptr);
    TBSetPreferencesFolder(c.setting ? base.file(c.setting).c_str() : nullptr);
    std::string folder;
    ASSERT_EQ(FindPreferences(&folder), noErr);
    EXPECT_EQ(folder, base.file(c.expected));
  }
}

TEST_F(FoldersTest, AMissingPreferencesFolderIsMadePrivateWithItsParents) {
  std::string wanted = base.file("deep/er/prefs");
  TBSetPreferencesFolder(wanted.c_str());
  std::string folder;
  ASSERT_EQ(FindPreferences(&folder), noErr);
  EXPECT_EQ(folder, wanted);
  EXPECT_EQ(ModeOf(wanted), mode_t(0700));
  // The missing parents are made private as well, not just the last folder of the path.
  EXPECT_EQ(ModeOf(base.file("deep")), mode_t(0700));
}

TEST_F(FoldersTest, AnExistingPreferencesFolderKeepsItsMode) {
  ASSERT_EQ(mkdir(base.file("open").c_str(), 0755), 0);
  // The umask may have cut the mode given to mkdir, and the check below needs exactly 0755.
  ASSERT_EQ(chmod(base.file("open").c_str(), 0755), 0);
  TBSetPreferencesFolder(base.file("open").c_str());
  std::string folder;
  ASSERT_EQ(FindPreferences(&folder), noErr);
  EXPECT_EQ(ModeOf(base.file("open")), mode_t(0755));
}

TEST_F(FoldersTest, APreferencesFolderThatCannotBeMadeIsNotFound) {
  WriteFileBytes(base.file("plain-file"), "x");
  // First the path is itself a plain file, then its parent is one; neither can become a folder.
  for (const char* where : {"plain-file", "plain-file/prefs"}) {
    SCOPED_TRACE(where);
    TBSetPreferencesFolder(base.file(where).c_str());
    std::string folder;
    EXPECT_EQ(FindPreferences(&folder), fnfErr);
  }
}

TEST_F(FoldersTest, TheScratchFolderIsPrivateAndRemovedWithItsFiles) {
  ScopedEnv tmp("TMPDIR", base.path().c_str());
  // Drops any scratch folder left from before, as a later request would return that one and ignore
  // the new TMPDIR.
  TBRemoveScratchFolder();
  EXPECT_STREQ(TBScratchFolderPath(), "");
  std::string folder;
  ASSERT_EQ(FindScratch(&folder), noErr);
  EXPECT_EQ(folder, TBScratchFolderPath());
  // rfind with position 0 matches at the start alone, so 0 means the path begins with this prefix.
  EXPECT_EQ(folder.rfind(base.file("tessivar-"), 0), 0u) << folder;
  // The X's stand for length alone: six characters must follow the hyphen.
  EXPECT_EQ(folder.size(), base.file("tessivar-XXXXXX").size());
  EXPECT_EQ(ModeOf(folder), mode_t(0700));

  std::string again;
  ASSERT_EQ(FindScratch(&again), noErr);
  EXPECT_EQ(again, folder);

  WriteFileBytes(folder + "/leftover", "x");
  // A folder with a file of its own shows that the removal goes down through subfolders.
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
  WriteFileBytes(folder + "/sub/deeper", "x");
  TBRemoveScratchFolder();
  EXPECT_FALSE(FileExists(folder));
  EXPECT_STREQ(TBScratchFolderPath(), "");

  std::string next;
  ASSERT_EQ(FindScratch(&next), noErr);
  EXPECT_NE(next, folder);
}

TEST_F(FoldersTest, TheScratchFolderIsMadeEvenWhenNotAskedToCreate) {
  TBRemoveScratchFolder();
  int16_t vRefNum = 0;
  long dirID = 0;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kDontCreateFolder, &vRefNum, &dirID), noErr);
  EXPECT_TRUE(FileExists(FolderOfID(dirID)));
}

TEST_F(FoldersTest, AnotherProcessGetsAScratchFolderOfItsOwnAndRemovesItAtExit) {
  std::string mine;
  // Made before the fork, so the child starts with the parent's scratch folder on record and must
  // neither use nor remove it.
  ASSERT_EQ(FindScratch(&mine), noErr);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    std::string theirs;
    // A failure in the child does not reach the parent's test results, so the exit codes tell
    // which step went wrong.
    if (FindScratch(&theirs) != noErr) _exit(2);
    if (write(channel[1], theirs.c_str(), theirs.size()) != ssize_t(theirs.size())) _exit(3);
    close(channel[1]);
    exit(0);  // runs the exit handlers, as a process that ends normally does
  }
  // The parent's copy of the write end must be closed, or the read loop would wait for an end of
  // file that never comes.
  close(channel[1]);
  std::string theirs;
  char buffer[256];
  ssize_t got;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) theirs.append(buffer, size_t(got));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(theirs.empty());
  EXPECT_NE(theirs, mine);
  EXPECT_FALSE(FileExists(theirs)) << "the child's folder outlived it";
  EXPECT_TRUE(FileExists(mine)) << "the child removed its parent's folder";
}

TEST_F(FoldersTest, OtherFolderTypesAndVolumesAreRefused) {
  int16_t vRefNum = 0;
  long dirID = 0;
  // A folder type other than the two used above is not found, even when asked to create it.
  EXPECT_EQ(FindFolder(kOnSystemDisk, FourCC('d', 'e', 's', 'k'), kCreateFolder, &vRefNum, &dirID), fnfErr);
  EXPECT_EQ(FindFolder(3, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID), nsvErr);
  EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, nullptr, &dirID), paramErr);
}

}  // namespace

namespace {

// A folder made as a run makes its scratch folder, with a file in it.
std::string MakeScratchLike(const TempDir& root, const std::string& name, mode_t mode) {
  std::string path = root.file(name);
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
  // Sets the exact mode whatever the umask, since the sweep judges a folder by it.
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  WriteFileBytes(path + "/BackingStore", "rows");
  return path;
}

}  // namespace

// Only the folders of our own runs that are gone are removed: named as ours,
// ours, private, no link, held by no live process; a link inside is removed
// as a link.
TEST(ScratchSweep, RemovesOnlyTheScratchFoldersOfOurRunsThatAreGone) {
  TempDir root, outside;
  // Confines the sweep to root, away from folders that real runs have left behind.
  ScopedEnv tmpdir("TMPDIR", root.path().c_str());
  WriteFileBytes(outside.file("precious"), "keep");
  // This is the folder that must go. The others with a file inside carry one reason each to stay:
  // a live holder, mode 0755, a dot in the name, another owner.
  std::string dead = MakeScratchLike(root, "tessivar-Ab3dE9", 0700);
  // A removal that followed this link would empty the outside folder and take "precious" with it.
  ASSERT_EQ(symlink(outside.path().c_str(), (dead + "/link").c_str()), 0);
  std::string held = MakeScratchLike(root, "tessivar-HeLd00", 0700);
  std::string open = MakeScratchLike(root, "tessivar-0pen00", 0755);
  std::string oddName = MakeScratchLike(root, "tessivar-a.b", 0700);
  std::string other = MakeScratchLike(root, "tessivar-n0b0dy", 0700);
  // Without the superuser the chown fails and the folder stays ours, so its fate is checked
  // further down just where the owner did change.
  bool otherIsOthers = chown(other.c_str(), 65534, 65534) == 0;
  // The name has the right form, so being a link is what must save it.
  ASSERT_EQ(symlink(outside.path().c_str(), root.file("tessivar-L1nk00").c_str()), 0);

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the folder itself, so the lock is its own; it stays until _exit closes the
    // descriptor. A shared lock is enough to mark the folder as in use.
    int fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    char byte = fd >= 0 && flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  // The sweep must not start before the lock is held, or the folder would look dead.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  TBRemoveDeadScratchFolders();

  // The child is let go after the sweep; sooner, its lock could be gone while the sweep still ran.
  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

  EXPECT_FALSE(FileExists(dead));
  EXPECT_EQ(testsupport::ReadFileBytes(outside.file("precious")), "keep");
  EXPECT_TRUE(FileExists(held + "/BackingStore")) << "a live run's folder";
  EXPECT_TRUE(FileExists(open + "/BackingStore")) << "not a private folder";
  EXPECT_TRUE(FileExists(oddName + "/BackingStore")) << "not our name";
  if (otherIsOthers) {
    EXPECT_TRUE(FileExists(other + "/BackingStore")) << "another user's";
  }
  EXPECT_TRUE(FileExists(outside.file("precious")));
  struct stat info;
  // lstat looks at the link itself, where stat would follow it and report on the outside folder.
  EXPECT_EQ(lstat(root.file("tessivar-L1nk00").c_str(), &info), 0) << "a link is left alone";

  // A folder this process holds as its own scratch folder is live too.
  std::string mine;
  ASSERT_EQ(FindScratch(&mine), noErr);
  TBRemoveDeadScratchFolders();
  EXPECT_TRUE(FileExists(mine));
  // This test has no fixture to clean up after it, so the scratch folder is removed here, before
  // root goes.
  TBRemoveScratchFolder();
}
