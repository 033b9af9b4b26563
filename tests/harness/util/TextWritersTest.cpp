// The text writers against a real file: the item, the tab and the carriage
// return in that order, at the file's mark, and the first write error.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Fixtures.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/FaultInjection.h"
#include "harness/util/Strings.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Drives the writers through an open file reference and reads the same file back by its path, so a
// test compares bytes on disk and not what the calls claim. The fixture gives each test a new file
// in its own temporary folder. The tests share state only through the file mark and the armed
// write failure, and both must be put back before the next use.
const unsigned char kFalse[] = "\x05" "FALSE";
// Both strings start with a length byte, 5 and 0 here. The literal above is split after \x05
// because F and A are hex digits, which the escape would otherwise take in.
const unsigned char kEmpty[] = {0};

class TextWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    long dirID = TBDirIDForPath(dir_.path().c_str());
    const unsigned char name[] = "\x08" "out.text";
    ASSERT_EQ(HCreate(kTBRootVRefNum, dirID, name, 0, 0), noErr);
    ASSERT_EQ(HOpenDF(kTBRootVRefNum, dirID, name, fsRdWrPerm, &refNum_), noErr);
  }
  void TearDown() override {
    // The failure setting lives outside the fixture, so it is cleared here to keep it out of the
    // next test.
    TBFailWriteAfter(0);
    if (refNum_) FSClose(refNum_);
  }
  std::string Written() const { return ReadFileBytes(dir_.file("out.text")); }

  TempDir dir_;
  // Zero means nothing to close, which covers a SetUp that failed and a test that closed the file
  // itself.
  int16_t refNum_ = 0;
};

TEST_F(TextWritersTest, EachWriterPutsTheItemThenTheTabThenTheReturn) {
  struct Case {
    const char* name;
    int (*write)(int16_t refNum, Boolean tab, Boolean cr);
    std::string expected;
  };
  // The real is 1/64, held exactly in a float, so five decimals is a tie between 0.01562 and
  // 0.01563; the row pins the lower one.
  const Case cases[] = {
      {"string with both", [](int16_t r, Boolean t, Boolean c) { return WriteStr(r, kFalse, t, c); }, "FALSE"},
      {"empty string", [](int16_t r, Boolean t, Boolean c) { return WriteStr(r, kEmpty, t, c); }, ""},
      {"C string", [](int16_t r, Boolean t, Boolean c) { return WriteCString(r, "Ctr1", t, c); }, "Ctr1"},
      {"null C string", [](int16_t r, Boolean t, Boolean c) { return WriteCString(r, nullptr, t, c); }, ""},
      {"negative value", [](int16_t r, Boolean t, Boolean c) { return WriteVal(r, -42, t, c); }, "-42"},
      {"zero value", [](int16_t r, Boolean t, Boolean c) { return WriteVal(r, 0, t, c); }, "0"},
      {"real", [](int16_t r, Boolean t, Boolean c) { return WriteReal(r, 0.015625f, t, c); }, "0.01562"},
  };
  const struct {
    Boolean tab, cr;
    const char* ends;
  } endings[] = {{0, 0, ""}, {1, 0, "\t"}, {0, 1, "\r"}, {1, 1, "\t\r"}};
  // Grows over all 28 calls and is never reset, so one byte too many or too few shifts everything
  // after it.
  std::string expected;
  for (const Case& c : cases) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(c.name) + " ending " + std::to_string(ending.tab) + std::to_string(ending.cr));
      EXPECT_EQ(c.write(refNum_, ending.tab, ending.cr), noErr);
      expected += c.expected + ending.ends;
    }
  }
  // Each call continued at the mark the one before left.
  EXPECT_EQ(Written(), expected);
  long mark = 0;
  ASSERT_EQ(GetFPos(refNum_, &mark), noErr);
  EXPECT_EQ(mark, long(expected.size()));
}

TEST_F(TextWritersTest, WritesOverTheFileAtItsMark) {
  ASSERT_EQ(WriteCString(refNum_, "0123456789", false, false), noErr);
  ASSERT_EQ(SetFPos(refNum_, fsFromStart, 3), noErr);
  // The three bytes 7, 7 and tab replace 3, 4 and 5; the tail 6789 stays because a write does not
  // cut the file.
  ASSERT_EQ(WriteVal(refNum_, 77, true, false), noErr);
  EXPECT_EQ(Written(), "01277\t6789");
}

TEST_F(TextWritersTest, TheFirstFailedWriteEndsTheCallAndIsReturned) {
  // The text, the tab and the return are the first, second and third writes.
  const struct {
    long failingWrite;
    std::string kept;
  } cases[] = {{1, ""}, {2, "FALSE"}, {3, "FALSE\t"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingWrite);
    // Emptied and rewound, so the bytes read back come from this row alone.
    ASSERT_EQ(SetEOF(refNum_, 0), noErr);
    ASSERT_EQ(SetFPos(refNum_, fsFromStart, 0), noErr);
    TBFailWriteAfter(c.failingWrite);
    EXPECT_EQ(WriteStr(refNum_, kFalse, true, true), dskFulErr);
    TBFailWriteAfter(0);
    EXPECT_EQ(Written(), c.kept);
  }
}

TEST_F(TextWritersTest, AWriteToAClosedFileReportsTheFileManagerError) {
  ASSERT_EQ(FSClose(refNum_), noErr);
  int16_t closed = refNum_;
  // Cleared so that TearDown does not close the same reference twice.
  refNum_ = 0;
  EXPECT_EQ(WriteVal(closed, 5, true, true), rfNumErr);
  // Nothing to write but the ends: they fail the same way.
  EXPECT_EQ(WriteCString(closed, nullptr, false, true), rfNumErr);
}

}  // namespace
