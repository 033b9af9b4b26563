// The image store in both of its modes: in a memory block, and in a scratch
// file (forced by refusing all temporary memory). Rows, clipping, the size
// boundary, scratch files and their removal, and the failure paths.
#include "harness/imagestore/ImageStore.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/PName.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/Memory.h"
#include "toolbox/gui/QuickDraw.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

enum class Mode { kMemory, kFile };

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
  return info.param == Mode::kMemory ? "InMemory" : "InScratchFile";
}

std::string ScratchFolder() {
  int16_t vRefNum;
  long dirID;
  // Asking for the folder with kCreateFolder makes it if it is not there, so a test can plant a
  // file before any image has been made.
  EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &vRefNum, &dirID), noErr);
  return TBScratchFolderPath();
}

std::string ScratchFile(const char* name) { return ScratchFolder() + "/" + name; }

using testsupport::PName;

int32_t RowBytesOf(const NamedImage* image) { return int32_t(image->width) * image->bytesPerPixel; }

// These are the 6 bytes at the head of each image: bytes per pixel, width and height, in that
// order, as 16-bit values in the machine's byte order.
std::string Header(int16_t bytesPerPixel, int16_t width, int16_t height) {
  int16_t values[3] = {bytesPerPixel, width, height};
  return std::string(reinterpret_cast<const char*>(values), sizeof values);
}

// Puts every hook back and checks that nothing was left behind.
class ImageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = TBLiveBlockCount(); }
  // The limits and failure counters are shared by the whole process, so they are switched off
  // first: -1 lifts the memory limit, and 0 disarms a failure that a test armed but did not reach.
  void TearDown() override {
    TBSetTempMemoryLimit(-1);
    TBFailAllocationAfter(0);
    TBFailWriteAfter(0);
    TBRemoveScratchFolder();
    EXPECT_EQ(TBLiveBlockCount(), liveAtStart_) << "a block was left behind";
    EXPECT_EQ(TBTempMemoryInUse(), 0);
  }

 private:
  long liveAtStart_ = 0;
};

class BothModes : public ImageStoreTest, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    // The base SetUp must be called explicitly, as this override replaces it; without it the block
    // count at the start would stay 0.
    ImageStoreTest::SetUp();
    if (GetParam() == Mode::kFile) TBSetTempMemoryLimit(0);
  }
  bool InFile() const { return GetParam() == Mode::kFile; }

  // An image made by MakeImage has either a block or an open file, not both. In memory, data is
  // the block's address after the handle is dereferenced and refNum is -1; on disk there is no
  // block and refNum is a valid file number.
  void ExpectMode(const NamedImage* image) {
    if (InFile()) {
      EXPECT_EQ(image->onDisk, 1);
      EXPECT_EQ(image->dataHandle, nullptr);
      EXPECT_GT(image->refNum, 0);
    } else {
      EXPECT_EQ(image->onDisk, 0);
      EXPECT_NE(image->dataHandle, nullptr);
      EXPECT_EQ(image->data, *image->dataHandle);
      EXPECT_EQ(image->refNum, -1);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(ImageStore, BothModes, ::testing::Values(Mode::kMemory, Mode::kFile), ModeName);

TEST_P(BothModes, ANewImageReadsAsZerosInEveryRow) {
  // Wider than one 512 KiB clearing chunk, so the clearing takes several.
  const int16_t kWidth = 1000, kHeight = 300, kBytesPerPixel = 3;
  NamedImage* image = nullptr;
  // The rows take 1000 * 3 * 300 = 900000 bytes, more than the 524288 of one chunk, so the
  // clearing needs a second, shorter one.
  ASSERT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &image), noErr);
  ASSERT_NE(image, nullptr);
  ExpectMode(image);
  std::vector<uint8_t> row(size_t(kWidth) * kBytesPerPixel);
  for (int32_t r = 0; r < kHeight; ++r) {
    // The row is filled with 0xAA before each read, so a read that transfers nothing cannot pass
    // for zeros.
    std::fill(row.begin(), row.end(), 0xAA);
    GetLine(image, 0, r, int32_t(row.size()), row.data());
    ASSERT_EQ(std::count(row.begin(), row.end(), 0), long(row.size())) << "row " << r;
  }
  if (InFile()) {
    std::string file = ReadFileBytes(ScratchFile("BackingStore"));
    ASSERT_EQ(file.size(), size_t(kImageHeaderSize) + row.size() * kHeight);
    EXPECT_EQ(file.substr(0, 6), Header(kBytesPerPixel, kWidth, kHeight));
  }
  TossImage(image);
}

TEST_P(BothModes, RowsKeepWhatWasPutAndStayApart) {
  const int16_t kWidth = 5, kHeight = 4, kBytesPerPixel = 2;
  NamedImage* image = nullptr;
  ASSERT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &image), noErr);
  const int32_t rowBytes = RowBytesOf(image);
  // The rows are all written before the first is read, so a row that spilled into its neighbour
  // would be found.
  for (int32_t r = 0; r < kHeight; ++r) {
    std::vector<uint8_t> row(rowBytes, uint8_t(r + 1));
    PutLine(image, 0, r, rowBytes, row.data());
  }
  for (int32_t r = 0; r < kHeight; ++r) {
    std::vector<uint8_t> row(rowBytes, 0);
    GetLine(image, 0, r, rowBytes, row.data());
    EXPECT_EQ(std::count(row.begin(), row.end(), uint8_t(r + 1)), rowBytes) << "row " << r;
  }
  ImageDims dims;
  GetImageData(image, &dims);
  EXPECT_EQ(dims.bytesPerPixel, kBytesPerPixel);
  EXPECT_EQ(dims.width, kWidth);
  EXPECT_EQ(dims.height, kHeight);
  TossImage(image);
}

TEST_P(BothModes, RowTransfersAreCutAtTheRowEndAndSkippedOutsideTheImage) {
  const int16_t kWidth = 4, kHeight = 3, kBytesPerPixel = 3;  // 12 bytes a row
  struct Case {
    const char* what;
    int32_t offset;
    int32_t row;
    int32_t count;
    int32_t firstChanged;  // byte of row 1 (or -1: none)
    int32_t changedBytes;
  };
  // The cases aim at row 1, which has a neighbour on either side to show spills. At offset 10 of
  // 12, a count of 10 is cut to 2. In the huge case 4 + 0x7FFFFFFF does not fit in 32 bits, so the
  // cut has to compare the count with the 8 bytes left.
  const Case cases[] = {
      {"a whole row", 0, 1, 12, 0, 12},
      {"a count past the end is cut at the end", 10, 1, 10, 10, 2},
      {"a huge count is cut too", 4, 1, 0x7FFFFFFF, 4, 8},
      {"an offset at the row end moves nothing", 12, 1, 10, -1, 0},
      {"a negative offset moves nothing", -1, 1, 5, -1, 0},
      {"a negative count moves nothing", 0, 1, -5, -1, 0},
      {"row -1 moves nothing", 0, -1, 12, -1, 0},
      {"row height moves nothing", 0, kHeight, 12, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedImage* image = nullptr;
    ASSERT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &image), noErr);
    std::vector<uint8_t> source(64, 0x77);
    PutLine(image, c.offset, c.row, c.count, source.data());

    // The whole image of 36 bytes is compared, not just the target row. Row 1 starts at byte 12,
    // so the cut write at offset 10 changes bytes 22 and 23.
    std::string expected(size_t(kHeight) * 12, '\0');
    if (c.firstChanged >= 0)
      expected.replace(size_t(12 + c.firstChanged), size_t(c.changedBytes), size_t(c.changedBytes), '\x77');
    std::string all;
    for (int32_t r = 0; r < kHeight; ++r) {
      char row[12];
      GetLine(image, 0, r, 12, row);
      all.append(row, 12);
    }
    EXPECT_EQ(all, expected);

    // Reading with the same addressing fills exactly the same bytes.
    std::vector<uint8_t> readBack(64, 0xEE);
    GetLine(image, c.offset, c.row, c.count, readBack.data());
    EXPECT_EQ(std::count(readBack.begin(), readBack.end(), 0x77), c.changedBytes);
    EXPECT_EQ(std::count(readBack.begin(), readBack.end(), 0xEE), 64 - c.changedBytes);
    TossImage(image);
  }
}

TEST_P(BothModes, AnImageWithoutRowsOrWithoutRowBytesIsMadeAndIgnoresTransfers) {
  struct Case {
    const char* what;
    int16_t width, height, bytesPerPixel;
  };
  const Case cases[] = {
      {"no rows", 8, 0, 3},
      {"no pixels", 0, 8, 3},
      {"no bytes per pixel", 8, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedImage* image = nullptr;
    // A zero in any of the three sizes is valid and leaves an image that is just its 6-byte
    // header, unlike a negative size, which is refused.
    ASSERT_EQ(MakeImage(c.width, c.height, c.bytesPerPixel, &image), noErr);
    ExpectMode(image);
    if (InFile())
      EXPECT_EQ(ReadFileBytes(ScratchFile("BackingStore")), Header(c.bytesPerPixel, c.width, c.height));
    else
      EXPECT_EQ(GetHandleSize(image->dataHandle), kImageHeaderSize);
    uint8_t buffer[8];
    memset(buffer, 0x55, sizeof buffer);
    // The buffer must come back unchanged: the write has nowhere to go, and the read may not even
    // fill in zeros.
    PutLine(image, 0, 0, 8, buffer);
    GetLine(image, 0, 0, 8, buffer);
    EXPECT_EQ(std::count(buffer, buffer + 8, 0x55), 8);
    TossImage(image);
  }
}

TEST_P(BothModes, ALeftoverScratchFileOfTheSameNameIsReplaced) {
  // The leftover is longer than the 12 bytes of the new image, so a file that was reused without
  // being emptied would show its old tail. In memory mode the leftover is deleted too, although no
  // file takes its place.
  WriteFileBytes(ScratchFile("AlphaImage"), std::string(1000, 'L'));
  NamedImage* image = nullptr;
  ASSERT_EQ(MakeAlphaImage(3, 2, 1, &image), noErr);
  if (InFile())
    EXPECT_EQ(ReadFileBytes(ScratchFile("AlphaImage")), Header(1, 3, 2) + std::string(6, '\0'));
  else
    EXPECT_FALSE(FileExists(ScratchFile("AlphaImage")));
  TossAlphaImage(image);
  EXPECT_FALSE(FileExists(ScratchFile("AlphaImage")));
}

TEST_P(BothModes, TossingAnImageDeletesItsScratchFileOnly) {
  NamedImage* image = nullptr;
  ASSERT_EQ(MakeSelectionImage(4, 4, 1, &image), noErr);
  // The file number is saved now because the record is gone after the toss. GetEOF on it then
  // shows that the file was closed as well as deleted.
  int16_t refNum = image->refNum;
  // The file is planted after the image was made, since the make itself removes a leftover. An
  // image in memory has no file of its own, so tossing it must leave this one alone.
  if (!InFile()) WriteFileBytes(ScratchFile("SelectionImage"), "not the image's");
  ASSERT_TRUE(FileExists(ScratchFile("SelectionImage")));
  TossSelectionImage(image);
  if (InFile()) {
    EXPECT_FALSE(FileExists(ScratchFile("SelectionImage")));
    long eof;
    EXPECT_EQ(GetEOF(refNum, &eof), rfNumErr) << "the scratch file was left open";
  } else {
    EXPECT_EQ(ReadFileBytes(ScratchFile("SelectionImage")), "not the image's");
  }
}

TEST_F(ImageStoreTest, TossingWithoutAnImageDeletesTheNamedFileOnly) {
  WriteFileBytes(ScratchFile("AlphaImage"), "a");
  WriteFileBytes(ScratchFile("SelectionImage"), "s");
  // With a null image there is no record to say whether a file exists, so the name alone decides.
  // This differs from tossing an image held in memory, which leaves the file of its name in place.
  TossNamedImage(PName("AlphaImage"), nullptr);
  EXPECT_FALSE(FileExists(ScratchFile("AlphaImage")));
  EXPECT_TRUE(FileExists(ScratchFile("SelectionImage")));
  TossNamedImage(PName("AlphaImage"), nullptr);  // nothing left to delete
}

TEST_F(ImageStoreTest, TheMemoryCapDecidesBetweenBlockAndFile) {
  const int16_t kWidth = 7, kHeight = 3, kBytesPerPixel = 2;
  const long kSize = kImageHeaderSize + long(kWidth) * kBytesPerPixel * kHeight;

  // The size is 6 + 7 * 2 * 3 = 48 bytes, header included. A limit of 48 just admits the block,
  // and 47 sends the same image to a file.
  TBSetTempMemoryLimit(kSize);
  NamedImage* fits = nullptr;
  ASSERT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &fits), noErr);
  EXPECT_EQ(fits->onDisk, 0);
  ASSERT_NE(fits->dataHandle, nullptr);
  EXPECT_EQ(GetHandleSize(fits->dataHandle), kSize);
  EXPECT_FALSE(FileExists(ScratchFile("BackingStore")));
  TossImage(fits);

  TBSetTempMemoryLimit(kSize - 1);
  NamedImage* spills = nullptr;
  ASSERT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &spills), noErr);
  EXPECT_EQ(spills->onDisk, 1);
  EXPECT_EQ(spills->dataHandle, nullptr);
  EXPECT_EQ(ReadFileBytes(ScratchFile("BackingStore")),
            Header(kBytesPerPixel, kWidth, kHeight) + std::string(size_t(kSize - kImageHeaderSize), '\0'));
  TossImage(spills);
}

TEST_F(ImageStoreTest, RefusedTemporaryMemoryGoesToAFile) {
  TBFailAllocationAfter(2);  // the record is the first, the image block the second
  NamedImage* image = nullptr;
  ASSERT_EQ(MakeImage(6, 6, 4, &image), noErr);
  EXPECT_EQ(image->onDisk, 1);
  EXPECT_EQ(image->dataHandle, nullptr);
  uint8_t row[24];
  memset(row, 0x11, sizeof row);
  // The last row is read: row 5 of 0 to 5, with 6 * 4 = 24 bytes. The zeros replace the 0x11
  // filling, so the file was cleared to its end.
  GetLine(image, 0, 5, 24, row);
  EXPECT_EQ(std::count(row, row + 24, 0), 24);
  TossImage(image);
}

// Sizes near and past the largest memory image, which are never allocated
// here: all temporary memory is refused, and the first write of zeros fails,
// so each make ends at once. Whether memory was asked for tells the side of
// the boundary.
TEST_F(ImageStoreTest, ImagesPastTheLargestMemoryImageAreNeverTriedInMemory) {
  struct statfs fs;
  if (statfs(ScratchFolder().c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
    GTEST_SKIP() << "reserving these sizes would take real memory on tmpfs";
  struct Case {
    const char* what;
    int16_t width, height, bytesPerPixel;
    uint64_t size;
    bool triedInMemory;
  };
  // The first size is 16384 * 8192 * 4 + 6 = 0x20000006. The last is 2^32 + 6, which would look
  // like a tiny image if the product were kept in 32 bits, so the size must be worked out in a
  // wider type before it is compared.
  const Case cases[] = {
      {"just under the boundary", 16384, 8192, 4, 0x20000006, true},
      {"one byte past the boundary", 13307, 8069, 5, 0x20000009, false},
      {"a size that would wrap to 6 in 32 bits", 16384, 16384, 16, 0x100000006, false},
  };
  TBSetTempMemoryLimit(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This checks the table itself, in 64 bits, so that a mistyped case is not taken for a fault
    // in the store.
    ASSERT_EQ(uint64_t(c.width) * c.height * c.bytesPerPixel + kImageHeaderSize, c.size);
    long requestsBefore = TBTempMemoryRequests();
    TBFailWriteAfter(3);  // the make's header, the clearing's header, then the first rows
    NamedImage* image = nullptr;
    EXPECT_EQ(MakeImage(c.width, c.height, c.bytesPerPixel, &image), dskFulErr);
    // A refused request still counts as a request, so the difference is 1 for an image that was
    // tried in memory and 0 for one sent straight to disk.
    EXPECT_EQ(TBTempMemoryRequests() - requestsBefore, c.triedInMemory ? 1 : 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->onDisk, 1);
    EXPECT_EQ(image->dataHandle, nullptr);
    EXPECT_FALSE(FileExists(ScratchFile("BackingStore")));
    TossImage(image);
    TBFailWriteAfter(0);
  }
}

// The first write is the make's header, which the clearing writes again; the
// second is the clearing's header and the rest are the zero rows.
TEST_F(ImageStoreTest, AFailingWriteOfTheClearingGivesDiskFullAndLeavesNoFile) {
  // The rows take 1024 * 4 * 300 = 1228800 bytes, which is two full chunks of 524288 and a shorter
  // third. With the two headers before them that makes five writes, so write 5 is the last chunk.
  const int16_t kWidth = 1024, kHeight = 300, kBytesPerPixel = 4;  // 3 chunks of zeros
  struct Case {
    const char* what;
    long failingWrite;
    int result;
  };
  const Case cases[] = {
      {"the make's header (written again)", 1, noErr},
      {"the clearing's header", 2, dskFulErr},
      {"the first chunk", 3, dskFulErr},
      {"the last chunk", 5, dskFulErr},
  };
  TBSetTempMemoryLimit(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBFailWriteAfter(c.failingWrite);
    NamedImage* image = nullptr;
    EXPECT_EQ(MakeImage(kWidth, kHeight, kBytesPerPixel, &image), c.result);
    TBFailWriteAfter(0);
    // A failed make still hands back a record, with its file closed and deleted. The caller must
    // toss it in either case, or the block count in TearDown will not match.
    ASSERT_NE(image, nullptr);
    if (c.result == noErr) {
      EXPECT_EQ(ReadFileBytes(ScratchFile("BackingStore")).substr(0, 6), Header(kBytesPerPixel, kWidth, kHeight));
    } else {
      EXPECT_EQ(image->refNum, -1);
      EXPECT_FALSE(FileExists(ScratchFile("BackingStore")));
    }
    TossImage(image);
    EXPECT_FALSE(FileExists(ScratchFile("BackingStore")));
  }
}

// Without the 512 KiB buffer a scratch file is cleared a row at a time; a
// failed row is reported as well.
TEST_F(ImageStoreTest, ClearingRowByRowStillReportsAFailingWrite) {
  TBSetTempMemoryLimit(0);
  for (bool failRow : {false, true}) {
    SCOPED_TRACE(failRow ? "a row fails" : "all rows written");
    // The failure is armed again in each pass because the make uses it up. Clearing by rows does
    // not repeat the header, so the third write is row 1 here, while it is the first chunk when
    // the buffer is available.
    TBFailAllocationAfter(3);          // the record, the refused image block, then the clearing buffer
    if (failRow) TBFailWriteAfter(3);  // the make's header, row 0, then row 1
    NamedImage* image = nullptr;
    int result = MakeImage(10, 5, 2, &image);
    TBFailWriteAfter(0);
    ASSERT_NE(image, nullptr);
    if (failRow) {
      EXPECT_EQ(result, dskFulErr);
      EXPECT_FALSE(FileExists(ScratchFile("BackingStore")));
    } else {
      EXPECT_EQ(result, noErr);
      // The file holds the header and 10 * 2 * 5 = 100 zero bytes, the same contents that clearing
      // by chunks gives.
      EXPECT_EQ(ReadFileBytes(ScratchFile("BackingStore")), Header(2, 10, 5) + std::string(100, '\0'));
    }
    TossImage(image);
  }
}

TEST_F(ImageStoreTest, AMemoryImageIsClearedEvenWithoutTheClearingBuffer) {
  TBFailAllocationAfter(3);  // the record, the image block, then the clearing buffer
  NamedImage* image = nullptr;
  ASSERT_EQ(MakeImage(20, 20, 1, &image), noErr);
  ASSERT_NE(image->dataHandle, nullptr);
  uint8_t row[20];
  for (int32_t r = 0; r < 20; ++r) {
    // The pattern is renewed for each row, so the zeros must come from the image and not from the
    // row read before.
    memset(row, 0x99, sizeof row);
    GetLine(image, 0, r, 20, row);
    ASSERT_EQ(std::count(row, row + 20, 0), 20) << "row " << r;
  }
  TossImage(image);
}

TEST_F(ImageStoreTest, ARefusedRecordGivesMemoryFullAndNoImage) {
  TBFailAllocationAfter(1);
  // The pointer starts out non-null so that the null afterwards shows that the make set it. This
  // is the one failure tested here that leaves no record to toss.
  NamedImage* image = reinterpret_cast<NamedImage*>(this);  // anything but null
  EXPECT_EQ(MakeImage(4, 4, 1, &image), memFullErr);
  EXPECT_EQ(image, nullptr);
}

TEST_F(ImageStoreTest, NegativeSizesAreRefusedAndTheRecordIsHandedBack) {
  struct Case {
    const char* what;
    int16_t width, height, bytesPerPixel;
  };
  // Each value has to be checked for its sign. In the last case -4 * -3 gives a row of 12 bytes,
  // and a check on the product alone would let it through.
  const Case cases[] = {
      {"negative width", -4, 4, 1},
      {"negative height", 4, -4, 1},
      {"negative bytes per pixel", 4, 4, -1},
      {"two negatives make a positive row", -4, 4, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The planted file shows that the refusal comes before the deletion of leftovers, and that
    // tossing the refused image does not touch the disk either.
    WriteFileBytes(ScratchFile("BackingStore"), "untouched");
    NamedImage* image = nullptr;
    EXPECT_EQ(MakeImage(c.width, c.height, c.bytesPerPixel, &image), memFullErr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataHandle, nullptr);
    uint8_t buffer[16];
    memset(buffer, 0x42, sizeof buffer);
    PutLine(image, 0, 0, 12, buffer);
    GetLine(image, 0, 0, 12, buffer);
    EXPECT_EQ(std::count(buffer, buffer + 16, 0x42), 16);
    EXPECT_EQ(TBTempMemoryInUse(), 0);
    TossImage(image);
    EXPECT_EQ(ReadFileBytes(ScratchFile("BackingStore")), "untouched");
  }
}

TEST_F(ImageStoreTest, AScratchFileThatCannotBeMadePassesTheFileManagersCodeUp) {
  // A folder of the image's name that the leftover deletion cannot take.
  std::string blocker = ScratchFile("BackingStore");
  // A folder that is not empty cannot be deleted like a file, so it survives the removal of
  // leftovers and the create that follows finds the name taken, which gives dupFNErr.
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  WriteFileBytes(blocker + "/inside", "x");
  TBSetTempMemoryLimit(0);
  NamedImage* image = nullptr;
  EXPECT_EQ(MakeImage(4, 4, 1, &image), dupFNErr);
  ASSERT_NE(image, nullptr);
  // The image already counts as being on disk although no file was made, so the toss must cope
  // with that state and leave the folder's contents alone.
  EXPECT_EQ(image->onDisk, 1);
  TossImage(image);
  EXPECT_TRUE(FileExists(blocker + "/inside"));
}

TEST_F(ImageStoreTest, AKeptImageHasBothABlockAndAScratchFile) {
  NamedImage* image = nullptr;
  // The second argument, 1, asks for the kept form. It has a block and an open file at once, a
  // combination that ExpectMode does not allow for.
  ASSERT_EQ(MakeNamedImage(PName("Kept"), 1, 3, 3, 1, &image), noErr);
  EXPECT_EQ(image->onDisk, 1);
  ASSERT_NE(image->dataHandle, nullptr);
  EXPECT_GT(image->refNum, 0);
  EXPECT_EQ(ReadFileBytes(ScratchFile("Kept")).substr(0, 6), Header(1, 3, 3));
  uint8_t row[3] = {1, 2, 3};
  PutLine(image, 0, 2, 3, row);
  // Row 2 starts 2 * 3 = 6 bytes into the pixels, which follow the header in the block.
  EXPECT_EQ(memcmp(image->data + kImageHeaderSize + 6, row, 3), 0);  // rows go to the block
  TossNamedImage(image->name, image);
  EXPECT_FALSE(FileExists(ScratchFile("Kept")));
}

TEST_F(ImageStoreTest, DestroyingTheTextWorldIsHarmlessWithoutOne) {
  // The second call shows that the first leaves the record in a state that can be destroyed again.
  _DestroyTWBuffer();
  _DestroyTWBuffer();
  EXPECT_EQ(gTW.world, nullptr);
  EXPECT_EQ(gTW.baseAddr, nullptr);
  EXPECT_EQ(gTW.pixMap, nullptr);
  EXPECT_EQ(gTW.rowBytes, 0);
}

// The sanitizer build's leak check sees a world that is emptied but not released.
TEST_F(ImageStoreTest, DestroyingTheTextWorldReleasesItAndEmptiesTheRecord) {
  GWorldPtr world = nullptr;
  Rect bounds{0, 0, 8, 16};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
  // The bounds are 8 high and 16 wide, so a row of 32-bit pixels takes 16 * 4 = 64 bytes. The
  // record takes over the world: _DestroyTWBuffer disposes of it, and the local pointer must not
  // be used or disposed of afterwards.
  gTW = TextWorld{world, GetPixBaseAddr(GetGWorldPixMap(world)), GetGWorldPixMap(world), 64};
  _DestroyTWBuffer();
  EXPECT_EQ(gTW.world, nullptr);
  EXPECT_EQ(gTW.baseAddr, nullptr);
  EXPECT_EQ(gTW.pixMap, nullptr);
  EXPECT_EQ(gTW.rowBytes, 0);
}

}  // namespace
