// The File Manager: files by folder ID and name in a fresh folder, reading,
// writing and positioning by reference number, the POSIX errors as File
// Manager codes, type and creator, names that must stay in their folder, and
// the folder-ID registry.
#include "toolbox/core/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/PName.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/FaultInjection.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

using testsupport::PName;

// The tests drive the File Manager through folder IDs, Pascal names and reference numbers, then
// check the outcome through plain POSIX calls or the support helpers. SetUp registers a fresh
// folder and keeps its ID in dirID, which most calls take; OpenNew creates and opens a file there,
// and Write and Mark shorten the common steps after that. Reference numbers are closed by the
// tests themselves. The write fault, the umask and the working folder are shared by the whole
// process, so they are put back after use.
constexpr OSType kCreator = FourCC('t', 't', 'x', 't');
constexpr OSType kType = FourCC('T', 'E', 'X', 'T');

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dirID = TBDirIDForPath(dir.path().c_str()); }
  // Resets the fault counter, so a test that stops early cannot make a write fail in the next one.
  void TearDown() override { TBFailWriteAfter(0); }

  // The name must be new, since HCreate refuses one that exists. A failed open is recorded but
  // does not stop the test, and the caller then gets whatever HOpen left in refNum.
  int16_t OpenNew(const std::string& name, int8_t permission = fsRdWrPerm) {
    EXPECT_EQ(HCreate(kTBRootVRefNum, dirID, PName(name), kCreator, kType), noErr);
    int16_t refNum = 0;
    EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName(name), permission, &refNum), noErr);
    return refNum;
  }

  // FSWrite takes the wanted count and hands back the count it wrote through the same variable;
  // written passes that on, after a failure too.
  static OSErr Write(int16_t refNum, const std::string& bytes, long* written = nullptr) {
    long count = long(bytes.size());
    OSErr err = FSWrite(refNum, &count, bytes.data());
    if (written) *written = count;
    return err;
  }

  static long Mark(int16_t refNum) {
    // No valid mark is negative, so -1 cannot pass for a position if GetFPos fails.
    long mark = -1;
    EXPECT_EQ(GetFPos(refNum, &mark), noErr);
    return mark;
  }

  TempDir dir;
  long dirID = 0;
};

TEST_F(FilesTest, WrittenBytesReadBackAndMoveTheMark) {
  int16_t refNum = OpenNew("data");
  ASSERT_GT(refNum, 0);
  long written = 0;
  EXPECT_EQ(Write(refNum, "0123456789", &written), noErr);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(Mark(refNum), 10);
  long eof = 0;
  EXPECT_EQ(GetEOF(refNum, &eof), noErr);
  EXPECT_EQ(eof, 10);

  // From mark 2, five bytes are those at 2 to 6, which leaves the mark at 7.
  EXPECT_EQ(SetFPos(refNum, fsFromStart, 2), noErr);
  char buffer[5] = {};
  long count = 5;
  EXPECT_EQ(FSRead(refNum, &count, buffer), noErr);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::string(buffer, 5), "23456");
  EXPECT_EQ(Mark(refNum), 7);
  EXPECT_EQ(FSClose(refNum), noErr);
  EXPECT_EQ(ReadFileBytes(dir.file("data")), "0123456789");
}

TEST_F(FilesTest, AReadThatRunsOffTheEndGivesEofWithTheBytesItGot) {
  int16_t refNum = OpenNew("short");
  ASSERT_EQ(Write(refNum, "abcdef"), noErr);
  ASSERT_EQ(SetFPos(refNum, fsFromStart, 4), noErr);
  char buffer[16];
  // The stars show how far the read reached: of 16 bytes asked for, 2 arrive and the third is
  // still a star.
  memset(buffer, '*', sizeof buffer);
  long count = sizeof buffer;
  EXPECT_EQ(FSRead(refNum, &count, buffer), eofErr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(buffer, 3), "ef*");
  // With the mark already at the end, the read gives the same code and a count of 0.
  count = 4;
  EXPECT_EQ(FSRead(refNum, &count, buffer), eofErr);
  EXPECT_EQ(count, 0);
  FSClose(refNum);
}

TEST_F(FilesTest, SetFPosMovesByEachModeAndStaysWithinTheFile) {
  int16_t refNum = OpenNew("ten");
  ASSERT_EQ(Write(refNum, "0123456789"), noErr);
  struct Case {
    const char* what;
    long startAt;
    int16_t mode;
    long offset;
    OSErr result;
    long markAfter;
  };
  // The file is 10 bytes long, so -3 from the end lands on 7. A move before the start is refused
  // and the mark stays put, while one past the end stops at 10 and still reports eofErr.
  const Case cases[] = {
      {"from start", 9, fsFromStart, 4, noErr, 4},
      {"from the end", 0, fsFromLEOF, -3, noErr, 7},
      {"from the mark forward", 2, fsFromMark, 5, noErr, 7},
      {"from the mark back", 6, fsFromMark, -6, noErr, 0},
      {"at the mark ignores the offset", 5, fsAtMark, 3, noErr, 5},
      {"to the very end", 0, fsFromLEOF, 0, noErr, 10},
      {"before the start", 3, fsFromStart, -1, posErr, 3},
      {"before the start from the mark", 3, fsFromMark, -4, posErr, 3},
      {"past the end stops at the end", 3, fsFromStart, 11, eofErr, 10},
      {"past the end from the end", 3, fsFromLEOF, 1, eofErr, 10},
      {"an unknown mode", 3, 7, 0, paramErr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the mark afresh, because a case leaves it wherever it ended and the refused moves are
    // judged by an unchanged mark.
    ASSERT_EQ(SetFPos(refNum, fsFromStart, c.startAt), noErr);
    EXPECT_EQ(SetFPos(refNum, c.mode, c.offset), c.result);
    EXPECT_EQ(Mark(refNum), c.markAfter);
  }
  FSClose(refNum);
}

TEST_F(FilesTest, SetEOFCutsOrExtendsTheFileAndPullsTheMarkBack) {
  int16_t refNum = OpenNew("resize");
  ASSERT_EQ(Write(refNum, "0123456789"), noErr);
  // The mark stood at 10 after the write; cutting the file to 4 has to bring it back to 4.
  EXPECT_EQ(SetEOF(refNum, 4), noErr);
  long eof = 0;
  GetEOF(refNum, &eof);
  EXPECT_EQ(eof, 4);
  EXPECT_EQ(Mark(refNum), 4);
  // Growing from 4 to 8 must not bring back the old "4567"; the new bytes read as zeros.
  EXPECT_EQ(SetEOF(refNum, 8), noErr);
  GetEOF(refNum, &eof);
  EXPECT_EQ(eof, 8);
  EXPECT_EQ(SetEOF(refNum, -1), paramErr);
  FSClose(refNum);
  // The length is given because a string built from the literal alone would end at the first zero
  // byte.
  EXPECT_EQ(ReadFileBytes(dir.file("resize")), std::string("0123\0\0\0\0", 8));
}

TEST_F(FilesTest, AllocContigReservesWithoutChangingTheLength) {
  int16_t refNum = OpenNew("reserved");
  ASSERT_EQ(Write(refNum, "abc"), noErr);
  // Asks for 1 MiB, far more than the 3 bytes in the file, so a changed length would show at once.
  long count = 1 << 20;
  EXPECT_EQ(AllocContig(refNum, &count), noErr);
  long eof = 0;
  GetEOF(refNum, &eof);
  EXPECT_EQ(eof, 3);
  FSClose(refNum);
}

TEST_F(FilesTest, CreatingAFileThatExistsFailsAndLeavesIt) {
  WriteFileBytes(dir.file("there"), "keep me");
  EXPECT_EQ(HCreate(kTBRootVRefNum, dirID, PName("there"), kCreator, kType), dupFNErr);
  EXPECT_EQ(ReadFileBytes(dir.file("there")), "keep me");
}

TEST_F(FilesTest, MissingFilesAndFoldersAreNotFoundAndUnknownFolderIDsHaveTheirOwnCode) {
  // Starts at 99, so the 0 expected after the failed open proves that HOpen clears it.
  int16_t refNum = 99;
  EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName("absent"), fsRdPerm, &refNum), fnfErr);
  EXPECT_EQ(refNum, 0);
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("absent")), fnfErr);
  OSType type, creator;
  EXPECT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, PName("absent"), &type, &creator), fnfErr);

  // A folder that is not there: nothing in it is found, nothing can be made.
  long goneID = TBDirIDForPath(dir.file("no-such-folder").c_str());
  // An ID is handed out even for a path that does not exist, so the failure comes at the file call
  // and is fnfErr; dirNFErr is kept for IDs that are not registered.
  EXPECT_EQ(HOpen(kTBRootVRefNum, goneID, PName("f"), fsRdPerm, &refNum), fnfErr);
  EXPECT_EQ(HCreate(kTBRootVRefNum, goneID, PName("f"), 0, 0), fnfErr);
  WriteFileBytes(dir.file("plain"), "x");
  long fileID = TBDirIDForPath(dir.file("plain").c_str());
  EXPECT_EQ(HCreate(kTBRootVRefNum, fileID, PName("f"), 0, 0), fnfErr) << "a file is no folder";
  EXPECT_EQ(HCreate(kTBRootVRefNum, 999999, PName("f"), 0, 0), dirNFErr);  // an ID never handed out
}

TEST_F(FilesTest, TheOneVolumeAnswersToItsThreeNumbers) {
  for (int16_t vRefNum : {kTBRootVRefNum, kOnSystemDisk, int16_t(0)}) {
    SCOPED_TRACE(vRefNum);
    // The number goes into the name to keep the files apart, as a second create of one name would
    // give dupFNErr.
    std::string name = "v" + std::to_string(-vRefNum);
    EXPECT_EQ(HCreate(vRefNum, dirID, PName(name), 0, 0), noErr);
    EXPECT_TRUE(FileExists(dir.file(name)));
  }
  EXPECT_EQ(HCreate(5, dirID, PName("elsewhere"), 0, 0), nsvErr);
}

TEST_F(FilesTest, EachPermissionGivesTheAccessItNames) {
  WriteFileBytes(dir.file("p"), "xyz");
  struct Case {
    const char* what;
    int8_t permission;
    bool canRead;
    bool canWrite;
  };
  // The file is writable by its owner, so the current permission gives both kinds of access here.
  const Case cases[] = {
      {"current", fsCurPerm, true, true},
      {"read", fsRdPerm, true, false},
      {"write", fsWrPerm, false, true},
      {"read-write", fsRdWrPerm, true, true},
      {"shared read-write", fsRdWrShPerm, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t refNum = 0;
    ASSERT_EQ(HOpenDF(kTBRootVRefNum, dirID, PName("p"), c.permission, &refNum), noErr);
    char byte;
    long count = 1;
    // A refused read gives permErr, while a refused write or resize gives wrPermErr.
    EXPECT_EQ(FSRead(refNum, &count, &byte), c.canRead ? noErr : permErr);
    EXPECT_EQ(Write(refNum, "w"), c.canWrite ? noErr : wrPermErr);
    // The write replaces one byte and 3 is the length the file already has, so the next case again
    // finds three bytes to read.
    EXPECT_EQ(SetEOF(refNum, 3), c.canWrite ? noErr : wrPermErr);
    EXPECT_EQ(FSClose(refNum), noErr);
  }
  int16_t refNum = 0;
  EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName("p"), 9, &refNum), paramErr);
}

// The superuser is held to the permission bits too: a file without write
// permission is locked, opened only for reading and never deleted.
TEST_F(FilesTest, ALockedFileOpensReadOnlyAtCurrentPermissionAndIsNeverDeleted) {
  WriteFileBytes(dir.file("locked"), "ro");
  ASSERT_EQ(chmod(dir.file("locked").c_str(), 0444), 0);
  int16_t refNum = 0;
  EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName("locked"), fsRdWrPerm, &refNum), permErr);
  EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName("locked"), fsWrPerm, &refNum), permErr);
  ASSERT_EQ(HOpen(kTBRootVRefNum, dirID, PName("locked"), fsCurPerm, &refNum), noErr);
  EXPECT_EQ(Write(refNum, "no"), wrPermErr);
  FSClose(refNum);
  // POSIX lets a file be deleted by whoever may write its folder, whatever the file's own mode, so
  // this refusal is the File Manager's own rule.
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("locked")), fLckdErr);
  EXPECT_EQ(ReadFileBytes(dir.file("locked")), "ro");
}

TEST_F(FilesTest, AnUnknownReferenceNumberIsRefused) {
  int16_t refNum = OpenNew("closed");
  ASSERT_EQ(FSClose(refNum), noErr);
  // A number that was valid until just now, zero, and a negative one.
  for (int16_t bad : {refNum, int16_t(0), int16_t(-3)}) {
    SCOPED_TRACE(bad);
    long count = 1, where = 0;
    char byte = 0;
    EXPECT_EQ(FSRead(bad, &count, &byte), rfNumErr);
    EXPECT_EQ(FSWrite(bad, &count, &byte), rfNumErr);
    EXPECT_EQ(SetFPos(bad, fsFromStart, 0), rfNumErr);
    EXPECT_EQ(GetFPos(bad, &where), rfNumErr);
    EXPECT_EQ(GetEOF(bad, &where), rfNumErr);
    EXPECT_EQ(FSClose(bad), rfNumErr);
  }
}

TEST_F(FilesTest, ReferenceNumbersArePositiveAndNotHandedOutAgainAtOnce) {
  int16_t first = OpenNew("a");
  int16_t second = OpenNew("b");
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  FSClose(first);
  int16_t third = OpenNew("c");
  // If a number came back at once, a caller still holding the closed one would reach the new file
  // instead of getting rfNumErr.
  EXPECT_NE(third, first);
  FSClose(second);
  FSClose(third);
}

TEST_F(FilesTest, TwoOpeningsOfOneFileKeepMarksOfTheirOwn) {
  int16_t writer = OpenNew("shared");
  ASSERT_EQ(Write(writer, "abcdef"), noErr);
  int16_t reader = 0;
  ASSERT_EQ(HOpen(kTBRootVRefNum, dirID, PName("shared"), fsRdPerm, &reader), noErr);
  EXPECT_EQ(Mark(reader), 0);
  char buffer[2];
  long count = 2;
  EXPECT_EQ(FSRead(reader, &count, buffer), noErr);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  // Reading two bytes through the other opening leaves this mark at 6, where the write put it.
  EXPECT_EQ(Mark(writer), 6);
  FSClose(reader);
  FSClose(writer);
}

TEST_F(FilesTest, AnEndMovedThroughOneOpeningBindsTheMarksOfTheOther) {
  int16_t first = OpenNew("shared");
  ASSERT_EQ(Write(first, "abcdefgh"), noErr);
  int16_t second = 0;
  ASSERT_EQ(HOpen(kTBRootVRefNum, dirID, PName("shared"), fsRdWrPerm, &second), noErr);
  EXPECT_EQ(SetFPos(second, fsFromStart, 8), noErr);

  // Grown through the first: the second may go to the new end.
  ASSERT_EQ(Write(first, "ijkl"), noErr);
  // 8 bytes plus 4 make 12, so the bound is the file's present length and not the one seen when
  // this opening was made.
  EXPECT_EQ(SetFPos(second, fsFromStart, 12), noErr);
  EXPECT_EQ(Mark(second), 12);

  // Cut through the first: the second may not go past the cut.
  ASSERT_EQ(SetEOF(first, 3), noErr);
  // 5 lies past the new length of 3, so the mark stops at 3 with eofErr.
  EXPECT_EQ(SetFPos(second, fsFromStart, 5), eofErr);
  EXPECT_EQ(Mark(second), 3);
  char buffer[4];
  long count = 4;
  EXPECT_EQ(SetFPos(second, fsFromStart, 1), noErr);
  // From mark 1 of 3 bytes a read of 4 gets 2, so count must be used to size the string.
  EXPECT_EQ(FSRead(second, &count, buffer), eofErr);
  EXPECT_EQ(std::string(buffer, size_t(count)), "bc");
  FSClose(second);
  FSClose(first);
}

TEST_F(FilesTest, TheWriteHookFailsTheNthWriteOnceAsDiskFull) {
  int16_t refNum = OpenNew("full");
  // The count starts here: "one" is the first write and passes, "two" is the second and fails, and
  // "three" passes again without the hook being reset.
  TBFailWriteAfter(2);
  EXPECT_EQ(Write(refNum, "one"), noErr);
  // Starts at -1, so the 0 below shows that the failed write reported its count.
  long written = -1;
  EXPECT_EQ(Write(refNum, "two", &written), dskFulErr);
  EXPECT_EQ(written, 0);
  long eof = 0;
  GetEOF(refNum, &eof);
  EXPECT_EQ(eof, 3);
  EXPECT_EQ(Write(refNum, "three"), noErr);
  FSClose(refNum);
  // "three" follows "one" directly, so the failed write moved neither the mark nor the end.
  EXPECT_EQ(ReadFileBytes(dir.file("full")), "onethree");
}

TEST_F(FilesTest, NewFilesTakeTheirModeFromTheUmask) {
  mode_t old = umask(027);
  EXPECT_EQ(HCreate(kTBRootVRefNum, dirID, PName("masked"), 0, 0), noErr);
  // The umask belongs to the process, so it is put back before an ASSERT can leave the test.
  umask(old);
  struct stat info;
  ASSERT_EQ(stat(dir.file("masked").c_str(), &info), 0);
  // A new file asks for 0666, and taking away 027 leaves 0640.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, TypeAndCreatorComeBackWhereTheFileSystemKeepsThem) {
  // HCreate takes the creator before the type, while HGetFileTypeCreator gives the type first.
  ASSERT_EQ(HCreate(kTBRootVRefNum, dirID, PName("typed"), FourCC('C', 'R', 'E', 'A'), FourCC('T', 'Y', 'P', 'E')),
            noErr);
  char probe[8];
  // Reads the attribute past the File Manager, both to find out whether it is kept here and to
  // check its stored bytes below.
  if (getxattr(dir.file("typed").c_str(), "user.tessivar.finderinfo", probe, sizeof probe) < 0)
    GTEST_SKIP() << "this file system keeps no extended attributes";
  OSType type = 0, creator = 0;
  EXPECT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, PName("typed"), &type, &creator), noErr);
  EXPECT_EQ(type, FourCC('T', 'Y', 'P', 'E'));
  EXPECT_EQ(creator, FourCC('C', 'R', 'E', 'A'));
  EXPECT_EQ(std::string(probe, 8), "TYPECREA");  // big-endian, type first
}

TEST_F(FilesTest, AFileWithoutTypeOrCreatorReportsZeros) {
  WriteFileBytes(dir.file("plain"), "x");
  // Starts at 1, so the zeros below must have been written by the call.
  OSType type = 1, creator = 1;
  EXPECT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, PName("plain"), &type, &creator), noErr);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(creator, 0u);
}

TEST_F(FilesTest, NamesThatWouldLeaveTheirFolderAreRefused) {
  Str255 empty = {0};
  // The first byte is the length, so this is a three-byte name with a zero in the middle; taken as
  // a C string it would shrink to "a".
  Str255 withZero = {3, 'a', 0, 'b'};
  struct Case {
    const char* what;
    ConstStr255Param name;
  };
  // The table holds pointers, so these names need to be variables that live until the loop is
  // done.
  PName dot("."), dotDot(".."), colon("a:b"), leadingColon(":up"), pathLike("..:etc");
  const Case cases[] = {
      {"empty", empty},
      {"dot", dot},
      {"dot dot", dotDot},
      {"colon", colon},
      {"leading colon", leadingColon},
      {"colon path", pathLike},
      {"zero byte", withZero},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t refNum = 0;
    OSType type, creator;
    EXPECT_EQ(HCreate(kTBRootVRefNum, dirID, c.name, 0, 0), bdNamErr);
    // "a:b" does not exist in the folder, so fnfErr would come back if the lookup ran before the
    // check of the name.
    EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, c.name, fsRdPerm, &refNum), bdNamErr);
    EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, c.name), bdNamErr);
    EXPECT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, c.name, &type, &creator), bdNamErr);
  }
}

TEST_F(FilesTest, ASlashInANameIsAColonInThePosixName) {
  // With a real folder "sub" present, a slash taken as a separator would put the file inside it;
  // the two checks after the create tell the cases apart.
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
  EXPECT_EQ(HCreate(kTBRootVRefNum, dirID, PName("sub/file"), 0, 0), noErr);
  EXPECT_TRUE(FileExists(dir.file("sub:file")));
  EXPECT_FALSE(FileExists(dir.file("sub/file")));
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("sub/file")), noErr);
  EXPECT_FALSE(FileExists(dir.file("sub:file")));
}

TEST_F(FilesTest, HDeleteRemovesAFileOrAnEmptyFolder) {
  WriteFileBytes(dir.file("doomed"), "x");
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("doomed")), noErr);
  EXPECT_FALSE(FileExists(dir.file("doomed")));

  ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0700), 0);
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("empty")), noErr);
  EXPECT_FALSE(FileExists(dir.file("empty")));

  ASSERT_EQ(mkdir(dir.file("full").c_str(), 0700), 0);
  WriteFileBytes(dir.file("full") + "/inside", "x");
  // The folder still holds a file, so the delete is refused and must not have begun to empty it.
  EXPECT_EQ(HDelete(kTBRootVRefNum, dirID, PName("full")), fBsyErr);
  EXPECT_TRUE(FileExists(dir.file("full") + "/inside"));
}

TEST_F(FilesTest, AFolderIsNoFileToOpen) {
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  int16_t refNum = 0;
  EXPECT_EQ(HOpen(kTBRootVRefNum, dirID, PName("folder"), fsRdPerm, &refNum), notAFileErr);
}

TEST_F(FilesTest, FolderIDsAreStableAndMapBackToTheirFolders) {
  EXPECT_EQ(TBDirIDForPath("/"), fsRtDirID);
  std::string folder = dir.path();
  long id = TBDirIDForPath(folder.c_str());
  EXPECT_GT(id, fsRtDirID);
  EXPECT_EQ(TBDirIDForPath(folder.c_str()), id);
  // There is no "x" in the folder, so "/x/.." has to be reduced without finding it on disk.
  for (const std::string& spelling : {folder + "/", folder + "//", folder + "/.", folder + "/x/.."}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(TBDirIDForPath(spelling.c_str()), id);
  }
  long other = TBDirIDForPath((folder + "/other").c_str());
  EXPECT_NE(other, id);
  EXPECT_GT(other, id);  // handed out in the order met

  char buffer[4096];
  ASSERT_TRUE(TBPathForDirID(id, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), folder);
  ASSERT_TRUE(TBPathForDirID(fsRtDirID, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "/");
  EXPECT_FALSE(TBPathForDirID(999999, buffer, sizeof buffer));
  // A size equal to the path's length is one byte short; one more, as in the next check, is just
  // enough.
  EXPECT_FALSE(TBPathForDirID(id, buffer, folder.size()));  // no room for the zero
  EXPECT_TRUE(TBPathForDirID(id, buffer, folder.size() + 1));
  EXPECT_EQ(TBDirIDForPath(""), 0);
  EXPECT_EQ(TBDirIDForPath(nullptr), 0);
}

TEST_F(FilesTest, ARelativeFolderIsTakenFromTheWorkingFolder) {
  // Given a null buffer, getcwd allocates the string, which is freed below.
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // From here to the chdir back the checks are EXPECTs, so a failure cannot leave the process in a
  // folder that is about to go.
  EXPECT_EQ(TBDirIDForPath("."), dirID);
  EXPECT_EQ(HCreate(kTBRootVRefNum, 0, PName("here"), 0, 0), noErr);  // folder ID 0: the default folder
  EXPECT_EQ(chdir(before), 0);
  free(before);
  EXPECT_TRUE(FileExists(dir.file("here")));
}

}  // namespace
