// The File Manager's guards: folders that others may write (no link followed,
// only our own file written, and only in a sticky folder), renames that never
// replace, and write permission held by one process at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/PName.h"
#include "toolbox/core/Files.h"

namespace {

using testsupport::FileExists;
using testsupport::PName;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The tests make folders of chosen modes inside a fresh temporary one, turn them into folder IDs,
// and check both the File Manager's result codes and the bytes left on disk. The fixture's helpers
// lead from a POSIX path to a folder ID and on to a reference number, which the tests hand back
// with FSClose. The last test forks, so that a second process holds a file while this one tries to
// open it. The lock wait it shortens lives outside the fixture, so TearDown resets it.
constexpr uid_t kOtherUser = 65534;  // nobody

class FileGuardsTest : public ::testing::Test {
 protected:
  // The wait is set through a free function and outlives the fixture; without this the 50 of the
  // lock test would reach the tests after it.
  void TearDown() override { TBSetLockWait(-1); }

  // A folder in the fresh one with the given mode, and its ID.
  long Folder(const std::string& name, mode_t mode) {
    std::string path = dir.file(name);
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir, so chmod sets the exact bits, write for others and
    // the sticky bit included.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return TBDirIDForPath(path.c_str());
  }

  static OSErr Open(long dirID, const char* name, int8_t permission, int16_t* refNum) {
    return HOpen(kTBRootVRefNum, dirID, PName(name), permission, refNum);
  }

  TempDir dir;
};

TEST_F(FileGuardsTest, InAFolderOthersMayWriteNoLinkIsFollowed) {
  WriteFileBytes(dir.file("target"), "theirs");
  // Sticky and open to all, open to all, and open to the group alone: group write is already
  // enough to have links refused.
  for (mode_t mode : {mode_t(01777), mode_t(0777), mode_t(0770)}) {
    SCOPED_TRACE(mode);
    // The mode is written in decimal, which gives shared1023, shared511 and shared504.
    std::string name = "shared" + std::to_string(mode);
    long id = Folder(name, mode);
    ASSERT_EQ(symlink(dir.file("target").c_str(), (dir.file(name) + "/link").c_str()), 0);
    int16_t refNum = 0;
    for (int8_t permission : {fsRdPerm, fsRdWrPerm, fsCurPerm}) EXPECT_EQ(Open(id, "link", permission, &refNum), permErr);
    // The link itself takes the name, so a create neither replaces it nor writes through it to the
    // target.
    EXPECT_EQ(HCreate(kTBRootVRefNum, id, PName("link"), 0, 0), dupFNErr);
  }
  EXPECT_EQ(ReadFileBytes(dir.file("target")), "theirs");
}

TEST_F(FileGuardsTest, InOurOwnFolderALinkIsFollowed) {
  WriteFileBytes(dir.file("target"), "mine");
  // With mode 0700 nobody else can plant a link here, so following one is allowed.
  long id = Folder("own", 0700);
  ASSERT_EQ(symlink(dir.file("target").c_str(), (dir.file("own") + "/link").c_str()), 0);
  int16_t refNum = 0;
  ASSERT_EQ(Open(id, "link", fsRdWrPerm, &refNum), noErr);
  // "MINE" is as long as "mine", so writing from the start leaves none of the old bytes.
  long count = 4;
  EXPECT_EQ(FSWrite(refNum, &count, "MINE"), noErr);
  FSClose(refNum);
  EXPECT_EQ(ReadFileBytes(dir.file("target")), "MINE");
}

TEST_F(FileGuardsTest, OnlyOurOwnFileInAStickyFolderOpensForWriting) {
  // Both folders are open to all and differ in the sticky bit, which keeps users from renaming or
  // deleting each other's files.
  long sticky = Folder("sticky", 01777), open = Folder("open", 0777);
  WriteFileBytes(dir.file("sticky") + "/mine", "m");
  WriteFileBytes(dir.file("open") + "/mine", "m");
  int16_t refNum = 0;
  ASSERT_EQ(Open(sticky, "mine", fsRdWrPerm, &refNum), noErr);
  FSClose(refNum);
  EXPECT_EQ(Open(open, "mine", fsRdWrPerm, &refNum), permErr) << "anyone may swap a file in an open folder";
  // The same file opens for reading, so the refusal above concerns writing alone.
  ASSERT_EQ(Open(open, "mine", fsRdPerm, &refNum), noErr);
  FSClose(refNum);

  std::string theirs = dir.file("sticky") + "/theirs";
  WriteFileBytes(theirs, "t");
  // Mode 0666 lets anyone write, so the refusal below comes from the owner and not from the
  // permission bits.
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  if (chown(theirs.c_str(), kOtherUser, kOtherUser) != 0) GTEST_SKIP() << "files of another user need the superuser";
  EXPECT_EQ(Open(sticky, "theirs", fsRdWrPerm, &refNum), permErr);
  // Where fsRdWrPerm fails, fsCurPerm settles for reading; the write then fails on the reference
  // number.
  ASSERT_EQ(Open(sticky, "theirs", fsCurPerm, &refNum), noErr) << "read-only at the current permission";
  long count = 1;
  EXPECT_EQ(FSWrite(refNum, &count, "x"), wrPermErr);
  FSClose(refNum);
}

TEST_F(FileGuardsTest, ARenameNeverReplacesAFile) {
  long id = Folder("f", 0700);
  WriteFileBytes(dir.file("f") + "/new", "new");
  WriteFileBytes(dir.file("f") + "/taken", "old");
  EXPECT_EQ(HRename(kTBRootVRefNum, id, PName("new"), PName("taken")), dupFNErr);
  EXPECT_EQ(ReadFileBytes(dir.file("f") + "/taken"), "old");
  // This also shows that the refused rename left "new" in its place.
  EXPECT_EQ(HRename(kTBRootVRefNum, id, PName("new"), PName("free")), noErr);
  EXPECT_EQ(ReadFileBytes(dir.file("f") + "/free"), "new");
  EXPECT_FALSE(FileExists(dir.file("f") + "/new"));
  EXPECT_EQ(HRename(kTBRootVRefNum, id, PName("gone"), PName("other")), fnfErr);
}

// Another process holding the file for writing: a writer and a reader here
// wait for it up to the lock wait, then give opWrErr; once it lets go, the
// file opens. Two opens within this process do not wait for each other.
TEST_F(FileGuardsTest, WritePermissionIsHeldByOneProcessAtATime) {
  long id = Folder("f", 0700);
  WriteFileBytes(dir.file("f") + "/held", "h");
  // One pipe tells the parent that the file is held, the other tells the child to let go.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int16_t refNum = 0;
    // The reference number is not closed, so the child keeps its hold until the process ends.
    char byte = Open(id, "held", fsRdWrPerm, &refNum) == noErr ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    // _exit skips the destructors and exit handlers inherited from the parent, and the child does
    // not run on into the test runner.
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has tried its open, so the opens below cannot run ahead of it.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  TBSetLockWait(50);
  int16_t refNum = 0;
  EXPECT_EQ(Open(id, "held", fsRdWrPerm, &refNum), opWrErr);
  EXPECT_EQ(Open(id, "held", fsRdPerm, &refNum), opWrErr);
  EXPECT_EQ(Open(id, "held", fsRdWrShPerm, &refNum), noErr) << "shared write permission takes no hold";
  FSClose(refNum);
  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  // The child must be gone, and its hold with it, before the file is opened again below.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

  ASSERT_EQ(Open(id, "held", fsRdWrPerm, &refNum), noErr);
  int16_t second = 0;
  EXPECT_EQ(Open(id, "held", fsRdPerm, &second), noErr);
  FSClose(second);
  FSClose(refNum);
}

}  // namespace
