// Paths and files: colon paths to file references and back, the walk that
// names a folder, the cut file name with its ellipsis, and the files opened,
// created, deleted and appended to by path.
#include "harness/util/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/Fixtures.h"
#include "toolbox/core/FSSpecs.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/FaultInjection.h"
#include "harness/util/Strings.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The colon form of a POSIX folder on the volume "Disk", built by hand.
std::string ColonFolder(const std::string& posixFolder) {
  std::string colon = "Disk";
  // The leading slash supplies the colon after the volume name, so "/tmp/a" becomes "Disk:tmp:a"
  // and the return adds the closing colon. The folder must come without a slash at its end, or the
  // result would end in two colons.
  for (char c : posixFolder) colon += c == '/' ? ':' : c;
  return colon + ":";
}

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ColonFolder writes the same name, "Disk", into the expected paths, so the two must change
    // together.
    ASSERT_TRUE(TBSetRootVolumeName("Disk"));
    mkdir(dir.file("Logs").c_str(), 0700);
    logs = ColonFolder(dir.file("Logs"));
  }
  void TearDown() override {
    // The volume name and the allocation fault are set through free functions, not held by the
    // fixture. They are put back here because TearDown also runs after a test has stopped at a
    // failed ASSERT.
    TBSetRootVolumeName(nullptr);
    TBFailAllocationAfter(0);
  }

  TempDir dir;
  // Ends in a colon, so a test appends a file name to it directly.
  std::string logs;  // "Disk:tmp:tessivar-test-XXXXXX:Logs:"
};

TEST_F(PathsTest, AFileInAFolderReadsBackVolumeFirst) {
  FSSpec fileRef;
  CStringToFSSpec((logs + "Run.txt").c_str(), &fileRef);
  char path[kCStringBufferSize];
  FSSpecToCString(&fileRef, path, sizeof path);
  EXPECT_EQ(std::string(path), logs + "Run.txt");
}

TEST_F(PathsTest, APosixPathGoesToAColonPathAndBackToTheSameFile) {
  WriteFileBytes(dir.file("Logs/round trip.txt"), "contents");
  char colon[kCStringBufferSize];
  ASSERT_TRUE(TBColonPathFromPOSIX(dir.file("Logs/round trip.txt").c_str(), colon, sizeof colon));
  EXPECT_EQ(std::string(colon), logs + "round trip.txt");

  // Equal text alone would not show that the colon path works, so it is also opened and the bytes
  // written through the POSIX path are read back.
  int16_t refNum = 0;
  ASSERT_EQ(FSOpenPath(colon, &refNum), noErr);
  char bytes[8];
  long count = sizeof bytes;
  EXPECT_EQ(FSRead(refNum, &count, bytes), noErr);
  // "contents" fills all 8 bytes and leaves no terminator, so the string is built with its length.
  EXPECT_EQ(std::string(bytes, 8), "contents");
  FSClose(refNum);

  char posix[kCStringBufferSize];
  ASSERT_TRUE(TBPOSIXPathFromColon(colon, posix, sizeof posix));
  EXPECT_EQ(std::string(posix), dir.file("Logs/round trip.txt"));
}

TEST_F(PathsTest, TheRootIsTheVolumeNameAndAColon) {
  char path[64];
  PathFromDirID(int32_t(fsRtDirID), kTBRootVRefNum, path, sizeof path);
  EXPECT_STREQ(path, "Disk:");
}

TEST_F(PathsTest, AFolderPathEndsInAColonAndAnUnknownFolderHasNone) {
  char path[kCStringBufferSize];
  PathFromDirID(int32_t(TBDirIDForPath(dir.file("Logs").c_str())), kTBRootVRefNum, path, sizeof path);
  EXPECT_EQ(std::string(path), logs);
  // Stale text in the buffer shows that an unknown folder ID empties the path and does not merely
  // leave it as it was.
  std::strcpy(path, "left over");
  PathFromDirID(987654, kTBRootVRefNum, path, sizeof path);
  EXPECT_STREQ(path, "");
}

TEST_F(PathsTest, AFolderThatDoesNotFitIsLeftOff) {
  int32_t logsID = int32_t(TBDirIDForPath(dir.file("Logs").c_str()));
  std::string parent = ColonFolder(dir.path());
  // "Logs" needs 4 bytes, its colon and the terminator: one byte short.
  int32_t size = int32_t(parent.size()) + 5;
  char path[kCStringBufferSize];
  // A folder name is left off whole, not cut as a file name is, so the result is still the path of
  // a real folder, here the parent.
  PathFromDirID(logsID, kTBRootVRefNum, path, size);
  EXPECT_EQ(std::string(path), parent);
  PathFromDirID(logsID, kTBRootVRefNum, path, size + 1);
  EXPECT_EQ(std::string(path), logs);
}

TEST_F(PathsTest, AFileNameThatDoesNotFitIsCutAndEndsInTheEllipsis) {
  FSSpec fileRef;
  CStringToFSSpec((logs + "Twelve_chars").c_str(), &fileRef);
  // The name is length-prefixed, and the sizes below are worked out from these 12 characters.
  ASSERT_EQ(fileRef.name[0], 12);
  // As a 20-byte buffer after a 10-character folder path: 8 characters of
  // the name, the ellipsis and the zero fill the buffer exactly.
  int32_t p = int32_t(logs.size());
  char path[kCStringBufferSize];
  // The real buffer is larger than the size passed in, so a write past that size lands on a star
  // and shows up below instead of damaging the stack.
  std::memset(path, '*', sizeof path);
  FSSpecToCString(&fileRef, path, p + 10);
  EXPECT_EQ(std::string(path), logs + "Twelve_c\xC9");
  EXPECT_EQ(int32_t(std::strlen(path)), p + 9);
  EXPECT_EQ(path[p + 10], '*');  // nothing past the buffer

  FSSpecToCString(&fileRef, path, p + 13);  // room for all 12 and the zero
  EXPECT_EQ(std::string(path), logs + "Twelve_chars");
  // One byte less room costs two characters of the name, because the ellipsis needs a place of its
  // own: 10 + 1 + 1 fills the 12 bytes.
  FSSpecToCString(&fileRef, path, p + 12);  // one short: 10 characters and the ellipsis
  EXPECT_EQ(std::string(path), logs + "Twelve_cha\xC9");
}

TEST_F(PathsTest, AWalkDeeperThan63FoldersStartsAtTheLastOneAsked) {
  std::string posix = dir.path();
  // mkdir makes only the last folder of a path, so the chain is built one level at a time.
  for (int level = 1; level <= 70; ++level) {
    posix += "/d" + std::to_string(level);
    ASSERT_EQ(mkdir(posix.c_str(), 0700), 0);
  }
  char path[kCStringBufferSize];
  PathFromDirID(int32_t(TBDirIDForPath(posix.c_str())), kTBRootVRefNum, path, sizeof path);
  std::string expected;
  // Of the 70 levels the deepest 63 are kept, and 70 - 63 + 1 = 8 is the first of them. The volume
  // name and the folders above d8 are missing, so the result does not start at the root.
  for (int level = 8; level <= 70; ++level) expected += "d" + std::to_string(level) + ":";
  EXPECT_EQ(std::string(path), expected);
}

TEST_F(PathsTest, OpenAndAppendCountsCarriageReturnsAndLeavesTheMarkAtTheEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    // The number of carriage returns, not of lines as a reader sees them: "one\rtwo" counts 1.
    int32_t lines;
  };
  std::string big;
  for (int i = 0; i < 700; ++i) big += std::string(99, 'x') + "\r";  // 70000 bytes, past two reads
  const Case cases[] = {
      {"empty", "", 0},
      {"three lines", "one\rtwo\rthree\r", 3},
      {"carriage return and line feed", "one\r\ntwo\r\n", 2},
      {"line feeds alone", "one\ntwo\n", 0},
      {"a last line without its end", "one\rtwo", 1},
      {"longer than one read", big, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.file("Logs/count.txt"), c.bytes);
    int16_t refNum = 0;
    // Starts at -1 so that a count of 0 must have been stored by the call.
    int32_t lines = -1;
    ASSERT_EQ(FSOpenAndAppendPath((logs + "count.txt").c_str(), &refNum, &lines), noErr);
    EXPECT_EQ(lines, c.lines);
    // Counting reads through the file and moves the mark. Writing one byte straight after the open
    // shows where the mark was left: anywhere but the end, the "+" would replace a byte of the old
    // contents and the comparison below would fail.
    long count = 1;
    EXPECT_EQ(FSWrite(refNum, &count, "+"), noErr);
    FSClose(refNum);
    EXPECT_EQ(ReadFileBytes(dir.file("Logs/count.txt")), c.bytes + "+");
  }
}

TEST_F(PathsTest, OpenAndAppendOfAMissingFileGivesFnfErrAndNoLines) {
  int16_t refNum = 0;
  // Starts away from 0 to show that the count is cleared even when the open fails.
  int32_t lines = 99;
  EXPECT_EQ(FSOpenAndAppendPath((logs + "absent.txt").c_str(), &refNum, &lines), fnfErr);
  EXPECT_EQ(lines, 0);
  // A file in a missing folder is not found either.
  EXPECT_EQ(FSOpenAndAppendPath((logs + "no:absent.txt").c_str(), &refNum, &lines), fnfErr);
  EXPECT_EQ(lines, 0);
}

TEST_F(PathsTest, OpenAndAppendWithoutItsReadBufferClosesTheFileUntouched) {
  WriteFileBytes(dir.file("Logs/keep.txt"), "first\r");
  int16_t refNum = 0;
  int32_t lines = 0;
  // Makes the next allocation fail, which is the read buffer that the lines are counted with.
  TBFailAllocationAfter(1);
  EXPECT_EQ(FSOpenAndAppendPath((logs + "keep.txt").c_str(), &refNum, &lines), memFullErr);
  // With refNum at 0 the caller holds no open file and has nothing to close.
  EXPECT_EQ(refNum, 0);
  EXPECT_EQ(ReadFileBytes(dir.file("Logs/keep.txt")), "first\r");
}

TEST_F(PathsTest, CreateRefusesAnExistingFileAndDeleteRemovesIt) {
  const std::string path = logs + "made.txt";
  EXPECT_EQ(FSCreatePath(path.c_str(), FourCC('t', 't', 'x', 't'), FourCC('T', 'E', 'X', 'T')), noErr);
  EXPECT_EQ(ReadFileBytes(dir.file("Logs/made.txt")), "");
  // The new file is empty, so it is given contents first; otherwise a second create that emptied
  // it would go unnoticed.
  WriteFileBytes(dir.file("Logs/made.txt"), "data");
  EXPECT_EQ(FSCreatePath(path.c_str(), 0, 0), dupFNErr);
  EXPECT_EQ(ReadFileBytes(dir.file("Logs/made.txt")), "data");
  EXPECT_EQ(FSDeletePath(path.c_str()), noErr);
  EXPECT_FALSE(FileExists(dir.file("Logs/made.txt")));
  EXPECT_EQ(FSDeletePath(path.c_str()), fnfErr);
}

TEST_F(PathsTest, ANullPathIsTheEmptyNameInTheRootAndIsRefused) {
  FSSpec fileRef;
  CStringToFSSpec(nullptr, &fileRef);
  // Volume -1 and folder 2 are the root, and a length byte of 0 is the empty name. The calls below
  // refuse that as a bad name, not as a missing file.
  EXPECT_EQ(fileRef.vRefNum, -1);
  EXPECT_EQ(fileRef.parID, 2);
  EXPECT_EQ(fileRef.name[0], 0);
  int16_t refNum = 0;
  int32_t lines = 0;
  EXPECT_EQ(FSOpenPath(nullptr, &refNum), bdNamErr);
  EXPECT_EQ(FSCreatePath(nullptr, 0, 0), bdNamErr);
  EXPECT_EQ(FSDeletePath(nullptr), bdNamErr);
  EXPECT_EQ(FSOpenAndAppendPath(nullptr, &refNum, &lines), bdNamErr);
}

TEST_F(PathsTest, APathLongerThan255IsRefusedRatherThanCutToAnotherFile) {
  // A file whose path is exactly 255 characters, and a longer path that
  // begins with it.
  std::string name(size_t(kLongestPath) - logs.size(), 'n');
  WriteFileBytes(dir.file("Logs/" + name), "precious");
  std::string exact = logs + name;
  ASSERT_EQ(int32_t(exact.size()), kLongestPath);
  int16_t refNum = 0;
  // A path of exactly the longest length still opens, so the limit itself is allowed and only what
  // lies beyond it is refused.
  ASSERT_EQ(FSOpenPath(exact.c_str(), &refNum), noErr);
  FSClose(refNum);

  // Cut to 255 characters this path would equal exact, so a delete that shortened it would remove
  // the wrong file. The contents are read at the end to show that the file survived.
  std::string longer = exact + "-other";
  EXPECT_EQ(FSDeletePath(longer.c_str()), bdNamErr);
  EXPECT_EQ(FSOpenPath(longer.c_str(), &refNum), bdNamErr);
  EXPECT_EQ(ReadFileBytes(dir.file("Logs/" + name)), "precious");
}

TEST_F(PathsTest, ARelativePathIsTakenFromTheWorkingFolder) {
  // The working folder belongs to the whole process, so it is saved here and restored before
  // anything is checked.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The results are kept and compared only after the return to the saved folder. An ASSERT that
  // failed in between would leave later tests running in the temporary folder.
  int32_t plain = FSCreatePath("plain.txt", 0, 0);
  // A leading colon also means the working folder, just as a name without any colon does.
  int32_t inFolder = FSCreatePath(":Logs:inner.txt", 0, 0);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(plain, noErr);
  EXPECT_EQ(inFolder, noErr);
  EXPECT_TRUE(FileExists(dir.file("plain.txt")));
  EXPECT_TRUE(FileExists(dir.file("Logs/inner.txt")));
}

}  // namespace
